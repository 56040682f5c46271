// The table built once at start-up and shared by the engines: the first 24000
// odd primes.  Written only by Tables::build (at start-up, and by the product
// tables when they are needed before it); read by everyone.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SmallPrimeCount = 24000;

// Entries 0..23999 are 3, 5, 7, ..., 274579.
inline std::array<uint32_t, SmallPrimeCount> SmallPrimeTable;

namespace Tables {
// Cheap enough to call again.
void build();
}  // namespace Tables
