// A look that ends the run shows the root limit's message when the limit was
// cut to the root and p passed it; the final end itself (the last save and the
// closing line) is the driver's.
#include "run/RunLook.h"

#include <cinttypes>

#include "core/ProgramOptions.h"
#include "core/SieveParams.h"
#include "files/Progress.h"
#include "files/SieveFile.h"
#include "files/StopCriteria.h"

namespace Run {
namespace {
// The adaptive mask stays between 1 and this.
constexpr uint32_t LargestMask = 1u << 28;
}  // namespace

void save(RunContext& run, const SaveTarget& target, int64_t p, bool append, BeforeSave beforeSave) {
    if (beforeSave != nullptr) beforeSave(run, p);
    SieveFile::save(target.name, append, p, target.rules);
}

RunLook::RunLook(RunContext& run, const SaveTarget& target, bool periodicSaves, int64_t limit, std::time_t t0,
                 Pacing pacing, BeforeSave beforeSave)
    : run_(run),
      target_(target),
      periodicSaves_(periodicSaves),
      limit_(limit),
      t0_(t0),
      firstSievedTo_(params.sievedTo),
      saveInterval_(60 * static_cast<int64_t>(options.MinutesBetweenWrites)),
      nextSave_(t0 + saveInterval_),
      mask_(pacing.mask),
      adaptive_(pacing.adaptive),
      bucket_(static_cast<uint32_t>(params.sievedTo) & pacing.mask),
      lastLook_(t0),
      beforeSave_(beforeSave) {}

void RunLook::tick() {
    const auto now = std::chrono::steady_clock::now();
    if (timerStarted_) {
        const int64_t micro = std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count();
        ++timerCount_;
        timerMean_ = ((timerCount_ - 1) * timerMean_ + static_cast<double>(micro)) / static_cast<double>(timerCount_);
        ShowStatusF("microsecs: Last: %" PRId64 "; ave: %.0f", micro, timerMean_);
    }
    timerStarted_ = true;
    last_ = now;
}

void RunLook::adapt(std::time_t now) {
    if (now == lastLook_ && mask_ < LargestMask) mask_ <<= 1;
    if (now > lastLook_ + 2 && mask_ > 1) mask_ >>= 1;
    lastLook_ = now;
}

bool RunLook::look(int64_t p) {
    if (options.KQTEST) tick();
    reportDue = true;
    const std::time_t now = currentTime();
    // Every prime below p is applied: the file's header says p - 1 too.
    ShowSievedUpTo(p - 1, Progress::towardTarget(run_, p, now, firstSievedTo_, t0_));
    if (adaptive_) adapt(now);
    bucket_ = static_cast<uint32_t>(p) & mask_;
    const std::time_t elapsed = now - run_.quantumStart;
    if (elapsed > 5) {
        const uint64_t q = uint64_t{run_.workQuantum} * 2 / static_cast<uint64_t>(elapsed);
        run_.workQuantum = q >= MaxWorkQuantum ? MaxWorkQuantum : static_cast<uint32_t>(q);
    }
    StopCriteria::applyHours(run_, now);
    const bool running = RunState::running();
    const bool saveDue = running && periodicSaves_ && now > nextSave_;
    if (!running || saveDue || p >= limit_) {
        if (run_.pLimitIsRoot && p > params.pLimit)
            ShowStatus("#rSieve terminated : All remaining values yield prime numbers !!");
        if (!(running && p < limit_)) return false;
        nextSave_ = now + saveInterval_;
        save(run_, target_, p, run_.append, beforeSave_);
    }
    return true;
}

}  // namespace Run
