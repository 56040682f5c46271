/*
 * Takes the slow path of the driver's check between primes. A look first moves the bucket to p, so
 * that the next primes pass quietly again, then reports progress, retunes the work quantum and
 * applies the hours criterion. Only after that does it decide between ending the loop, saving and
 * going on.
 */
#include "fixedn/DriveCheck.h"

#include <cinttypes>

#include "core/ProgramOptions.h"
#include "core/RunValues.h"
#include "core/SieveParams.h"
#include "files/Progress.h"
#include "files/SieveFile.h"
#include "fixedn/StrikeLoops.h"

namespace SieveRun {

void save(const std::string& name, int64_t p, bool append) {
    // Strikes still held must land first, or the file would claim p without them.
    StrikeLoops::flush(p);
    SieveFile::save(name, append, p);
}

// saveName is kept by reference, so the caller's string must outlive this object.
DriveCheck::DriveCheck(const std::string& saveName, bool periodicSaves, int64_t limit, std::time_t t0)
    : saveName_(saveName),
      periodicSaves_(periodicSaves),
      limit_(limit),
      t0_(t0),
      firstSievedTo_(params.sievedTo),
      saveInterval_(60 * static_cast<int64_t>(options.MinutesBetweenWrites)),
      nextSave_(t0 + saveInterval_),
      mask_(runValues.reportMask),
      bucket_(static_cast<uint32_t>(params.sievedTo) & runValues.reportMask) {}

void DriveCheck::tick() {
    const auto now = std::chrono::steady_clock::now();
    if (timerStarted_) {
        const int64_t micro = std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count();
        ++timerCount_;
        // Running mean without a stored history: a mean of 100 after one interval, then 200, gives
        // (1 * 100 + 200) / 2 = 150.
        timerMean_ = ((timerCount_ - 1) * timerMean_ + static_cast<double>(micro)) / static_cast<double>(timerCount_);
        ShowStatusF("microsecs: Last: %" PRId64 "; ave: %.0f", micro, timerMean_);
    }
    timerStarted_ = true;
    last_ = now;
}

bool DriveCheck::look(int64_t p) {
    if (options.KQTEST) tick();
    bucket_ = static_cast<uint32_t>(p) & mask_;
    const std::time_t now = currentTime();
    // Every prime below p is applied: the file's header says p - 1 too.
    ShowSievedUpTo(p - 1, Progress::towardTarget(p, now, firstSievedTo_, t0_));
    const std::time_t elapsed = now - runValues.quantumStart;
    if (elapsed > 5) {
        // Rescales towards two seconds of work: 4000 in 8 seconds becomes 1000.
        const uint64_t q = uint64_t{runValues.workQuantum} * 2 / static_cast<uint64_t>(elapsed);
        runValues.workQuantum = q >= MaxWorkQuantum ? MaxWorkQuantum : static_cast<uint32_t>(q);
    }
    if (runState == RunState::Sieving && options.stopKind == StopKind::Hours &&
        Progress::hoursPassed(runValues.periodStart, now, options.stopValue))
        runState = RunState::Stop;
    const bool saveDue = running() && periodicSaves_ && now > nextSave_;
    if (!running() || saveDue || p >= limit_) {
        if (runValues.pLimitIsRoot && p > params.pLimit)
            ShowStatus("#rSieve terminated : All remaining values yield prime numbers !!");
        // Tested again because the hours criterion may just have stopped the run; p is then left
        // unapplied and unsaved here.
        if (!(running() && p < limit_)) return false;
        nextSave_ = now + saveInterval_;
        save(saveName_, p, runValues.append);
    }
    return true;
}

}  // namespace SieveRun
