// Console reporting of a sieve run: the sieved-up-to line, and the progress
// report with its removal rate (the status printer is in StatusLine.h).  The rate comes from a ring of the last 20 reports (time,
// survivors left): a fast rate is measured over the last 10 intervals, a slow
// one over all 20 and smoothed from report to report.  Time is read through
// one seam, `currentTime`, so that tests can drive the window with fake clocks.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/RunContext.h"
#include "files/StatusLine.h"

// "#sSieved up to ..." for the value up to which every prime is applied (the
// prime reached less one, as in the file's header): the plain number below one million, else with its value in millions, billions or
// trillions, truncated to one decimal.
void ShowSievedUpTo(int64_t p);
// The same line with `after` behind it.
void ShowSievedUpTo(int64_t p, const std::string& after);

// The progress report of the removal loops: time, survivors and the last
// removal, then the removal rate once 20 reports have been seen, and the Rate
// stop criterion.  now is the current time, p the prime, k the value removed.
void ReportProgress(std::time_t now, int64_t p, int64_t k);

// "hh:mm:ss" of the local time t.
std::string TimeOfDay(std::time_t t);

// The clock seam: everything that reads the time for the rate window and the
// pacing of the loops calls currentTime().  Tests point it at a fake clock.
using TimeSource = std::time_t (*)();
std::time_t systemTime();
inline TimeSource currentTime = systemTime;

// The report window: 20 samples of (time, survivors), time 0 = empty.  newest
// is the sample written last, oldest the next one to be overwritten.
struct RateWindow {
    static constexpr int Size = 20;
    std::array<int32_t, Size> times{};
    std::array<uint32_t, Size> counts{};
    int newest = 0;
    int oldest = 1;
    double smoothed = 0;  // smoothed seconds per removal, 0 = none yet

    int32_t newestTime() const { return times[newest]; }
    uint32_t newestCount() const { return counts[newest]; }
};

inline RateWindow rateWindow;

namespace Progress {
// At the start of every run: all samples empty, newest 0, oldest 1.
void resetRateWindow();
// At every sieve start: no smoothed rate yet.
void resetSmoothedTime();
// After a save that took `seconds`: every recorded sample moves forward by
// that much, so that the save does not count against the rate.
void shiftRateWindow(int64_t seconds);
// For a run with a p target or an hours limit, how far along it is at the
// prime p and about how long is left: " - 42.0% of the run, about 1:02:03
// left".  A p target is measured in primes applied since the run began at
// fromP and fromTime; hours in time since the run's period began.  Empty for
// the other runs.
std::string towardTarget(const RunContext& run, int64_t p, std::time_t now, int64_t fromP, std::time_t fromTime);
}  // namespace Progress
