// The stop criteria of a run, in one place for both engines: the Hours
// criterion (looked at between primes), the Rate criterion (at a progress
// report), and the Remaining criterion with its floor (after removals).  A
// criterion applies only to the main run (RunState Sieving); the one that is
// met sets RunState to Stop, and the loops end the run at their next look.
// The p target (UpToP) is no criterion here: it is the run's prime limit.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/RunContext.h"

namespace StopCriteria {
// More than `hours` hours have passed between start and now.  A number of
// hours that the clock cannot express from start is no limit at all, rather
// than a sum that wraps round into the past.
bool hoursPassed(std::time_t start, std::time_t now, int64_t hours);
// Whether the end of a period of hours from start can be counted on the clock.
bool hoursExpressible(std::time_t start, int64_t hours);

// The Hours criterion at now (the period started at the run's periodStart).
void applyHours(const RunContext& run, std::time_t now);
// The Rate criterion for a smoothed rate of one removal every `seconds`.
void applyRate(double seconds);
// The Remaining criterion for the survivor count.
void applyRemaining(uint32_t survivors);

// The count at or below which the run ends after a removal: the Remaining
// criterion's value, else 0 (the emptied store).  The strike queue and the
// split sweep keep clear of it, so that the run ends where one thread ends it.
uint64_t countFloor();
}  // namespace StopCriteria
