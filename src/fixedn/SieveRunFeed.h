// The driver's supply of primes.  Residue routines that fetch further primes
// themselves stop at the first one at or above the run's limit and hand it
// back here, so the driver sees it next, as if it had fetched it itself.
#pragma once

#include <cstdint>

#include "fixedn/PrimeSource.h"

namespace SieveRunFeed {
inline uint64_t handedBack = 0;  // 0 = none

inline void handBack(uint64_t q) { handedBack = q; }

inline int64_t next() {
    if (handedBack != 0) [[unlikely]] {
        uint64_t q = handedBack;
        handedBack = 0;
        return static_cast<int64_t>(q);
    }
    return static_cast<int64_t>(PrimeSource::next());
}
}  // namespace SieveRunFeed
