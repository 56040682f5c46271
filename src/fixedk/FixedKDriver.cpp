// The progress check costs one AND per prime: it happens when the bits of p
// under the report mask change, and the mask doubles while checks come within
// one second and halves when they are more than two seconds apart.  The
// primes come with the extended list of the prime generator, so they are
// true primes far beyond the usual range; the search itself is exact for any
// odd modulus below 2^63, so the run needs no cap on p below that.
#include "fixedk/FixedKDriver.h"

#include <cstdint>
#include <ctime>

#include "core/ProgramOptions.h"
#include "core/RunState.h"
#include "core/RunValues.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "files/SieveFile.h"
#include "fixedk/RunSearch.h"
#include "kernel/PrimeSource.h"

namespace FixedKDriver {
namespace {

constexpr int64_t FirstPhaseEnd = 701;

FixedK::RunSearch search;

bool running() {
    const int32_t state = runState.load(std::memory_order_relaxed);
    return state == RunState::Starting || state == RunState::Sieving;
}

// A run that cannot search saves the file as it stands (the primes of a
// first phase included) and stops like a break.
void endUnsieved() {
    SieveFile::save(options.outputFile, false, params.sievedTo + 1);
    runState = RunState::Interrupted;
}

void finalEnd(int64_t p, int64_t limit) {
    if (runValues.pLimitIsRoot && p >= limit)
        ShowStatus("#rSieve terminated : All remaining values yield prime numbers !!");
    SieveFile::save(options.outputFile, false, p);
    if (runState != RunState::Starting)
        ShowStatusF("#oOutput file '%s' generated, contains %u %c's", options.outputFile.c_str(),
                    store.survivors, params.varLetter);
    params.sievedTo = p;
}

}  // namespace

void run() {
    const std::time_t t0 = currentTime();
    const int64_t saveInterval = 60 * static_cast<int64_t>(options.MinutesBetweenWrites);
    std::time_t nextSave = t0 + saveInterval, lastCheck = t0;
    uint32_t mask = 1u << 16;
    uint32_t bucket = static_cast<uint32_t>(params.sievedTo) & mask;
    bool reportPending = true;

    const FixedK::Stride stride = FixedK::strideOfCandidates();
    if (!stride.ok) {
        ShowStatusF("Cannot reduce gcd value of %d", stride.unreduced);
        endUnsieved();
        return;
    }
    if (params.rangeMax < params.rangeMin) return;
    if (params.sievedTo < 2) params.sievedTo = 2;
    const bool firstPhase = params.sievedTo < FirstPhaseEnd;
    const FixedK::Family family = FixedK::Family::ofRun();
    if (!search.prepare(family, stride, FixedK::giantCost(family, stride.g))) {
        endUnsieved();
        return;
    }
    search.tiny = false;
    // A limit taken from the root is inclusive, as in the fixed-n driver.
    const int64_t limit = runValues.pLimitIsRoot ? params.pLimit + 1 : params.pLimit;
    PrimeSource::start(params.sievedTo, true);

    for (;;) {
        const auto p = static_cast<int64_t>(PrimeSource::next());
        if ((static_cast<uint32_t>(p) & mask) != bucket || !running() || p >= limit) {
            reportPending = true;
            ShowSievedUpTo(p);
            const std::time_t now = currentTime();
            if (now == lastCheck && mask < (1u << 28)) mask <<= 1;
            if (now > lastCheck + 2 && mask > 1) mask >>= 1;
            lastCheck = now;
            bucket = static_cast<uint32_t>(p) & mask;
            if (runState == RunState::Sieving && options.stopKind == StopKind::Hours &&
                Progress::hoursPassed(runValues.periodStart, now, options.stopValue))
                runState = RunState::Stop;
            if (!running() || p >= limit) {
                finalEnd(p, limit);
                return;
            }
            if (now > nextSave) {
                nextSave = now + saveInterval;
                SieveFile::save(options.outputFile, runValues.append, p);
            }
        }
        FixedK::PrimeStrikes strikes(p);
        const uint32_t before = store.survivors;
        if (search.apply(strikes) && store.survivors != before) {
            strikes.finish(reportPending);
            reportPending = false;
        }
        if (firstPhase && p >= FirstPhaseEnd) {
            params.sievedTo = FirstPhaseEnd + 1;
            return;
        }
    }
}

}  // namespace FixedKDriver
