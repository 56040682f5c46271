// The inverse table of a general base b: T[r] = -r^-1 mod b (0 where r and b
// share a factor).  With t = T[p mod b], p*t + 1 is a multiple of b, so
// b^-1 mod p = (p*t + 1)/b: one lookup, one product and one exact division in
// place of a Fermat power, as long as p*b stays within 2^63.
#pragma once

#include <cstdint>
#include <vector>

namespace InverseTable {
inline constexpr uint32_t LargestBase = 255255;

// Releases the previous table; false, and no table, for a base above
// LargestBase (or below 2); otherwise builds the b entries and returns true.
bool build(uint32_t base);
// The table built last (empty when the last build failed).
const std::vector<uint32_t>& entries();
// The largest prime the closed form serves: 2^63 div b.
uint64_t tableLimit(uint32_t base);

// (-r^-1) mod m in [1, m - 1] when gcd(r, m) = 1, else 0.
uint32_t NegInverseMod(uint32_t r, uint32_t m);
}  // namespace InverseTable
