// The look that a run takes between primes, for both engines: cheap for
// almost every prime (one mask test, one run-state test, one limit test),
// and, when the bits of p under the report mask change, the run stops or p
// reaches the limit, the clock, the progress line (with the share of a run
// that has a target), the work quantum of the bitmap loops, the Hours
// criterion, the root limit's message and the periodic save.
//
// The report mask is fixed (bit 24 of p for the fixed-n forms, bit 20 for the
// fixed-k ones), or, for the fixed-k driver, adapts: it doubles while looks
// come within one second and halves when they are more than two apart.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/PrimeLook.h"
#include "core/RunContext.h"
#include "core/RunState.h"
#include "files/SieveFile.h"

namespace Run {

// Before a save: what the engine's loops still hold is struck (null: nothing).
using BeforeSave = void (*)(RunContext& run, int64_t p);

// Where a run saves: the file, and what its saves leave alone or remove.
struct SaveTarget {
    std::string name;
    SieveFile::SaveRules rules;
};

// Strikes what the loops hold, then saves with p.
void save(RunContext& run, const SaveTarget& target, int64_t p, bool append, BeforeSave beforeSave);

struct Pacing {
    uint32_t mask = 1u << 24;
    bool adaptive = false;
};

class RunLook final : public PrimeLook {
public:
    RunLook(RunContext& run, const SaveTarget& target, bool periodicSaves, int64_t limit, std::time_t t0,
            Pacing pacing, BeforeSave beforeSave);

    bool pass(int64_t p) override {
        if (quiet(p)) [[likely]]
            return true;
        return look(p);
    }
    bool quiet(int64_t p) const override {
        return (static_cast<uint32_t>(p) & mask_) == bucket_ && RunState::running() && p < limit_;
    }
    // Set at every look: the fixed-k driver reports the next prime that
    // removes something, whenever the clock says.
    bool reportDue = true;

private:
    bool look(int64_t p);
    void tick();
    void adapt(std::time_t now);

    RunContext& run_;
    const SaveTarget& target_;
    bool periodicSaves_;
    int64_t limit_;
    std::time_t t0_;
    int64_t firstSievedTo_;
    int64_t saveInterval_;
    std::time_t nextSave_;
    uint32_t mask_;
    bool adaptive_;
    uint32_t bucket_;
    std::time_t lastLook_;
    BeforeSave beforeSave_;
    // The microsecond lines of KQTEST: time between two progress reports.
    bool timerStarted_ = false;
    std::chrono::steady_clock::time_point last_;
    int64_t timerCount_ = 0;
    double timerMean_ = 0;
};

}  // namespace Run
