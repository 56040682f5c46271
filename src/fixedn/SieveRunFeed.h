// The driver's supply of primes.  The driver takes them one at a time; a
// residue routine takes the primes after the driver's one in bulk, never one
// at or above the run's limit: that one stays in the source, so the driver
// sees it next, as if no routine had fetched ahead.
#pragma once

#include <cstdint>

#include "kernel/PrimeSource.h"

namespace SieveRunFeed {

inline int64_t next() { return static_cast<int64_t>(PrimeSource::next()); }

// Up to count of the following primes below limit into out; returns how many.
inline int take(int64_t* out, int count, int64_t limit) {
    return static_cast<int>(PrimeSource::take(reinterpret_cast<uint64_t*>(out), static_cast<size_t>(count),
                                              static_cast<uint64_t>(limit)));
}

}  // namespace SieveRunFeed
