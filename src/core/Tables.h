// Tables built once at start-up and shared by the engines: the first 24000 odd
// primes with a sentinel, and the single-bit masks of a 32-bit word.  Written
// only by Tables::build (at start-up, and by the product tables when they are
// needed before it); read by everyone.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SmallPrimeCount = 24000;
inline constexpr uint32_t SmallPrimeSentinel = 0x7fffffff;

// Entries 0..23999 are 3, 5, 7, ..., 274579; entry 24000 is the sentinel.
inline std::array<uint32_t, SmallPrimeCount + 1> SmallPrimeTable;
inline std::array<uint32_t, 32> BitMasks;    // entry i = 1 << i
inline std::array<uint32_t, 32> ClearMasks;  // entry i = ~(1 << i)

namespace Tables {
void buildSmallPrimes();
void buildMasks();
// Both of the above; cheap enough to call again.
void build();
}  // namespace Tables
