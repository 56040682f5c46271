// The pieces the strike loops share: the class window, the bookkeeping after
// a removal, the end of a run whose store has been emptied, and the pacing
// that makes the bitmap loops look at the clock only after enough work.
#pragma once

#include <cstdint>

#include "core/SieveParams.h"
#include "core/RunContext.h"

namespace StrikeLoops::Shared {
// Moves k0 to the first value of its class that is a candidate and lies at or
// above rangeMin, and sets the class's step (p, or 2p when only one parity
// is stored).  false when the class has no value in the range.
inline bool classWindow(const RunContext& run, int64_t& k0, int64_t p, int64_t& step) {
    step = p;
    if (run.parityRestricted) {
        step = 2 * p;
        if ((k0 & 1) == static_cast<int64_t>(params.base & 1)) {
            k0 += p;
            if (k0 > params.rangeMax) return false;
        }
    }
    // The first member at or above rangeMin, found without stepping past
    // rangeMax: near 2^63 one step more would overflow.
    if (k0 < params.rangeMin) {
        const int64_t behind = (params.rangeMin - k0) % step;
        const int64_t ahead = behind == 0 ? 0 : step - behind;
        if (ahead > params.rangeMax - params.rangeMin) return false;
        k0 = params.rangeMin + ahead;
    }
    return k0 <= params.rangeMax;
}

// The last member of the class of k0 (after classWindow) in the range; loops
// stop on it rather than stepping past rangeMax, which could overflow.
inline int64_t lastOfClass(int64_t k0, int64_t step) {
    return k0 + (params.rangeMax - k0) / step * step;
}

// The bookkeeping of a loop that removes one value at a time, after k has
// been marked removed: verification, log, count, progress, criterion, end.
void afterRemoval(RunContext& run, int64_t k, int64_t p);
// The same without the verification (done before the mark).
void afterVerifiedRemoval(RunContext& run, int64_t k, int64_t p);
// Whether `members` more may go through the strike queue: the queue lags the
// count by at most its depth, which must not change where the run ends, so
// close to the floor the members are struck at once.
bool queueMayLag(uint64_t members);

// ln(entries) * (rangeMax - rangeMin) / (entries * step): how a pass over all
// array entries compares with a binary search per member of a class.
double sparseRatio(int64_t step);

// Strikes the classes the multi-form loop has gathered, without the
// bookkeeping of a call, and empties its batch: at its hand-over.
void strikeLastBatch();

// Pacing of the bitmap loops: strides walked by one call (plus 100 for the
// call itself), then the clock check, which reports (p, k) when something was
// removed since the last report.  stride is the step of the class walked.
void addWork(RunContext& run, uint64_t strides);
void clockCheck(RunContext& run, int64_t p, int64_t k, int64_t stride);
}  // namespace StrikeLoops::Shared
