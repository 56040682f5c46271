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
#include "fixedk/PlanBatch.h"
#include "fixedk/RunSearch.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"
#include "kernel/WindowDrain.h"
#include "fixedk/WorkerSearch.h"

namespace FixedKDriver {
namespace {

constexpr int64_t FirstPhaseEnd = 701;

FixedK::RunSearch search;
FixedK::PlanBatch batch;
CandidateStore::ValueRemover remover = nullptr;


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


// The look between primes: the report, the adaptive mask, the hours
// criterion, the end and the periodic save.
class Look {
public:
    explicit Look(int64_t limit) : limit_(limit) {}

    // false when the run has ended at p (p not applied).
    bool pass(int64_t p) {
        if ((static_cast<uint32_t>(p) & mask_) == bucket_ && running() && p < limit_) [[likely]]
            return true;
        reportPending = true;
        ShowSievedUpTo(p - 1);
        const std::time_t now = currentTime();
        if (now == lastCheck_ && mask_ < (1u << 28)) mask_ <<= 1;
        if (now > lastCheck_ + 2 && mask_ > 1) mask_ >>= 1;
        lastCheck_ = now;
        bucket_ = static_cast<uint32_t>(p) & mask_;
        if (runState == RunState::Sieving && options.stopKind == StopKind::Hours &&
            Progress::hoursPassed(runValues.periodStart, now, options.stopValue))
            runState = RunState::Stop;
        if (!running() || p >= limit_) {
            finalEnd(p, limit_);
            return false;
        }
        if (now > nextSave_) {
            nextSave_ = now + saveInterval_;
            SieveFile::save(options.outputFile, runValues.append, p);
        }
        return true;
    }

    // Strikes what the search of p found, with the prime's ending.
    template <typename StrikeAll>
    void strike(int64_t p, StrikeAll strikeAll) {
        FixedK::PrimeStrikes strikes(p, remover);
        const uint32_t before = store.survivors;
        if (strikeAll(strikes) && store.survivors != before) {
            strikes.finish(reportPending);
            reportPending = false;
        }
    }

private:
    int64_t limit_;
    std::time_t lastCheck_ = currentTime();
    int64_t saveInterval_ = 60 * static_cast<int64_t>(options.MinutesBetweenWrites);
    std::time_t nextSave_ = lastCheck_ + saveInterval_;
    uint32_t mask_ = 1u << 16;
    uint32_t bucket_ = static_cast<uint32_t>(params.sievedTo) & mask_;
    bool reportPending = true;
};

// The second phase on worker threads: they search, this thread strikes in
// increasing order of p.  false when the threads did not take the run or
// gave up: this thread's prime source then stands where one thread goes on
// (it is placed only then: the workers have their own).
bool runThreaded(Look& look, int64_t limit, unsigned threads) {
    PrimeWindows::Pipeline pipeline;
    FixedK::WorkerSearch::publish(search);
    const auto start = static_cast<uint64_t>(params.sievedTo);
    if (!pipeline.start(start, static_cast<uint64_t>(limit), threads, FixedK::WorkerSearch::work,
                        FixedK::WorkerSearch::windowLength)) {
        PrimeSource::start(params.sievedTo, true);
        return false;
    }
    ShowStatusF("Sieving with %u threads.", threads);
    const PrimeWindows::Ending end = PrimeWindows::drain(
        pipeline,
        [&look](const PrimeWindows::Event& e, const PrimeWindows::Window& w) {
            look.strike(static_cast<int64_t>(e.p), [&](FixedK::PrimeStrikes& strikes) {
                FixedK::WorkerSearch::strikePositions(e, w, strikes);
                return true;
            });
        },
        1, start, limit, [&look](int64_t p) { return look.pass(p); }, [] { return !running(); });
    switch (end.kind) {
        case PrimeWindows::Ending::Kind::Passed: return true;
        case PrimeWindows::Ending::Kind::Stopped: look.pass(end.p); return true;
        case PrimeWindows::Ending::Kind::Failed: break;
    }
    ShowStatus("Not enough memory for the worker threads; the sieve goes on with one thread.");
    return false;
}

}  // namespace

void run() {
    remover = CandidateStore::remover();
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
    if (!search.prepare(family, stride)) {
        endUnsieved();
        return;
    }
    search.tiny = false;
    // A limit taken from the root is inclusive, as in the fixed-n driver.
    const int64_t limit = runValues.pLimitIsRoot ? params.pLimit + 1 : params.pLimit;
    Look look(limit);
    const unsigned threads = PrimeWindows::threadsFor(options.Threads);
    if (!firstPhase && threads > 1 && params.sievedTo < limit) {
        if (runThreaded(look, limit, threads)) return;
    } else {
        PrimeSource::start(params.sievedTo, true);
    }

    if (firstPhase) {
        for (;;) {
            const auto p = static_cast<int64_t>(PrimeSource::next());
            if (!look.pass(p)) return;
            look.strike(p, [](FixedK::PrimeStrikes& strikes) { return search.apply(strikes); });
            if (p >= FirstPhaseEnd) {
                params.sievedTo = FirstPhaseEnd + 1;
                return;
            }
        }
    }
    // The plans come a batch at a time; a run that ends at a prime of the
    // batch leaves the later ones unused.
    for (;;) {
        batch.fill([] { return PrimeSource::next(); }, search.family, search.stride, search.costs, search.walks);
        for (uint32_t i = 0; i < batch.size(); ++i) {
            const auto p = static_cast<int64_t>(batch.prime(i));
            if (!look.pass(p)) return;
            look.strike(p, [i](FixedK::PrimeStrikes& strikes) { return search.applyPlanned(strikes, batch.plan(i)); });
        }
    }
}

}  // namespace FixedKDriver
