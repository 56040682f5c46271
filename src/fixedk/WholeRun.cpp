// Every value of the prime generator is prime, far beyond the usual range, and
// the search itself is exact for any odd modulus below 2^63, so the run needs
// no cap on p below that.  A prime's
// report comes at the first prime that removes something after each look of
// the run (the look sets reportDue).
#include "fixedk/WholeRun.h"

#include "core/RunState.h"
#include "core/RunContext.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "fixedk/PlanBatch.h"
#include "fixedk/RunSearch.h"
#include "fixedk/WorkerSearch.h"
#include "kernel/PrimeSource.h"

namespace FixedK::WholeRun {
namespace {

// The first phase applies the primes up to this one.
constexpr int64_t FirstPhaseEnd = 701;

RunSearch search;
PlanBatch batch;
uint32_t nextInBatch = 0;
CandidateStore::ValueRemover remover = nullptr;

// Strikes what the search of p found, with the prime's ending.
template <typename StrikeAll>
void strike(RunContext& run, int64_t p, bool& reportDue, StrikeAll strikeAll) {
    PrimeStrikes strikes(run, p, remover);
    const uint32_t before = store.survivors;
    if (strikeAll(strikes) && store.survivors != before) {
        strikes.finish(reportDue);
        reportDue = false;
    }
}

// A phase that cannot search saves the file as it stands (the primes of a
// first phase included) and stops like a break.
RunEnding unsieved() {
    runState = RunState::Interrupted;
    return {RunEnding::Kind::Finished, params.sievedTo + 1};
}

}  // namespace

const PrimeWindows::Work work = WorkerSearch::work;

bool takes() {
    const SieveMode word = params.mode & ~Mode::OddNOnly;
    return (word == 0x101 || word == 0x102) && params.base == 2;
}

RunEnding prepare() {
    remover = CandidateStore::remover();
    const Stride stride = strideOfCandidates();
    if (!stride.ok) {
        ShowStatusF("Cannot reduce gcd value of %d", stride.unreduced);
        return unsieved();
    }
    if (params.sievedTo < 2) params.sievedTo = 2;
    if (!search.prepare(Family::ofRun(), stride)) return unsieved();
    search.tiny = false;
    nextInBatch = batch.size();
    return {};
}

bool firstPhase() { return params.sievedTo < FirstPhaseEnd; }

void strikeFirstPhase(RunContext& run, int64_t p, bool& reportDue) {
    strike(run, p, reportDue, [](PrimeStrikes& strikes) { return search.apply(strikes); });
    if (p >= FirstPhaseEnd && run.ended == RunEnding::Kind::Going) {
        params.sievedTo = FirstPhaseEnd + 1;
        run.ended = RunEnding::Kind::PhaseDone;
    }
}

// A run that ends at a prime of the batch leaves the later ones unused.
int64_t nextPlanned() {
    if (nextInBatch >= batch.size()) {
        batch.fill([] { return PrimeSource::next(); }, search.family, search.stride, search.costs, search.walks);
        nextInBatch = 0;
    }
    return static_cast<int64_t>(batch.prime(nextInBatch++));
}

void strikePlanned(RunContext& run, int64_t p, bool& reportDue) {
    const SearchPlan* plan = batch.plan(nextInBatch - 1);
    strike(run, p, reportDue, [plan](PrimeStrikes& strikes) { return search.applyPlanned(strikes, plan); });
}

void publishForWorkers() { WorkerSearch::publish(search); }

uint64_t windowLength(uint64_t lo) { return WorkerSearch::windowLength(lo); }

void strikeEvent(RunContext& run, const PrimeWindows::Event& e, const PrimeWindows::Window& w, bool& reportDue) {
    strike(run, static_cast<int64_t>(e.p), reportDue, [&](PrimeStrikes& strikes) {
        WorkerSearch::strikePositions(e, w, strikes);
        return true;
    });
}

}  // namespace FixedK::WholeRun
