// The read-out list of the calling thread's prime generator: the values of
// the current chunk still to hand out, which PrimeSource::next and take read
// and the segment's read-out fills.
#pragma once

#include <cstdint>

namespace PrimeSource {

namespace List {
// The values still to hand out, in increasing order at the end of the list:
// the next one is entry End - count.  The entries past End absorb the vector
// read-out's whole-register stores.
constexpr uint32_t End = 512;
inline constinit thread_local uint64_t list[End + 64]{};
inline constinit thread_local uint32_t count = 0;
// Reads 64-byte chunks (and refills segments) until the list holds a value,
// then hands out the smallest.
uint64_t refillAndTake();
// Reads chunks (and refills segments) until the list holds a value; false,
// with the list left empty, when every prime below limit has been handed out
// and the next chunk starts at or above it.
bool refillBelow(uint64_t limit);
}  // namespace List

}  // namespace PrimeSource
