// The look that the driver takes between primes: cheap for almost every
// prime (one mask test and one run-state test), and, when bit 24 of p
// changes, the run stops or p reaches the limit, the clock, the progress
// line, the work quantum, the hours criterion and the periodic save.  Both
// loops of the driver (one thread, and the one that applies the windows of
// the worker threads) take the same look, so they report, stop and save
// alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/RunState.h"

namespace SieveRun {

inline bool running() {
    const int32_t state = runState.load(std::memory_order_relaxed);
    return state == RunState::Starting || state == RunState::Sieving;
}

// Strikes what the multi-form loop still holds, then saves with p.
void save(const std::string& name, int64_t p, bool append);

class DriveCheck {
public:
    DriveCheck(const std::string& saveName, bool periodicSaves, int64_t limit, std::time_t t0);

    // false when the loop ends before applying p.
    bool pass(int64_t p) {
        if (quiet(p)) [[likely]]
            return true;
        return look(p);
    }
    // Whether pass(p) would return true without a look.
    bool quiet(int64_t p) const {
        return (static_cast<uint32_t>(p) & mask_) == bucket_ && running() && p < limit_;
    }

private:
    bool look(int64_t p);
    void tick();

    const std::string& saveName_;
    bool periodicSaves_;
    int64_t limit_;
    std::time_t t0_;
    int64_t firstSievedTo_;
    int64_t saveInterval_;
    std::time_t nextSave_;
    uint32_t mask_;
    uint32_t bucket_;
    // The microsecond lines of KQTEST: time between two progress reports.
    bool timerStarted_ = false;
    std::chrono::steady_clock::time_point last_;
    int64_t timerCount_ = 0;
    double timerMean_ = 0;
};

}  // namespace SieveRun
