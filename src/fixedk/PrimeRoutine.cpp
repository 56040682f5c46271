// One search (RunSearch) for every form: the runs differ only in the
// family's quadratic-residue test (kept for the long ranges of k*2^n+-1,
// where it skips half of the primes; the short ranges search every prime, as
// their cost is small) and in whether a prime equal to a number of the sieve
// keeps it.  The range of n needs no walk through the powers of 2: the
// baby-step giant-step search costs about 2*sqrt(N) steps however short the
// range.  The plans are made a batch of primes at a time (PlanBatch), as
// the workers make theirs: the driver takes its primes from next(), which
// hands them out of the batch one by one.
#include "fixedk/PrimeRoutine.h"

#include "core/RunContext.h"
#include "core/RunState.h"
#include "core/SieveParams.h"
#include "kernel/InverseTable.h"
#include "fixedk/PlanBatch.h"
#include "fixedk/RunSearch.h"
#include "fixedk/WorkerSearch.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"

namespace FixedK::PrimeRoutine {
namespace {

RunSearch search;
CandidateStore::ValueRemover remover = nullptr;
bool ready = false;
bool residueTest = true;  // the routine of the run wants the residue test

// A run set up below the end of the small primes takes the classes that
// the survivors hold once they have struck (SurvivorClasses.h): on this
// thread into its own search, and for the workers into a copy that they take
// up in place of the one they have (which they may still be reading).
constexpr int64_t SmallPrimesEnd = 701;
bool classesDue = false;
bool workerClassesDue = false;
RunSearch workersSearch;

// The batch that next() hands out, and the prime it handed out last with its
// plan (0: a prime from outside the batch, planned when it is searched).
PlanBatch batch;
uint32_t nextInBatch = 0;
int64_t handedPrime = 0;
const SearchPlan* handedPlan = nullptr;

// The first call of a run builds the tables; without them the run ends at
// once, saved with p (not applied), as after a stop.
bool setUp(RunContext& run) {
    Family family = Family::ofRun();
    if (!residueTest) family.residueTest = false;
    if (family.base != 2) family.inverses = &InverseTable::entries();
    if (family.inverses != nullptr && family.inverses->empty()) family.inverses = nullptr;
    remover = CandidateStore::remover();
    Stride stride = strideOfCandidates();
    if (!stride.ok) stride = Stride{};
    if (!search.prepare(family, stride)) {
        runState = RunState::Interrupted;
        run.ended = RunEnding::Kind::Finished;
        return false;
    }
    ready = true;
    classesDue = workerClassesDue = params.sievedTo < SmallPrimesEnd;
    return true;
}

// With worker threads: the search is set up here, before the workers copy
// it, and the sieve thread strikes what they found.
bool prepareThreads(RunContext& run) {
    if (!ready && !setUp(run)) return false;
    WorkerSearch::publish(search);
    return true;
}

// One prime's strikes: the run's tiny watch, what strikeAll finds, the
// prime's ending.
template <typename StrikeAll>
void strikePrime(RunContext& run, int64_t p, StrikeAll strikeAll) {
    PrimeStrikes strikes(run, p, remover);
    if (search.tiny) {
        strikes.tinyFamily = &search.family;
        strikes.tinyBound = run.tinyBound;
    }
    const uint32_t before = store.survivors;
    if (strikeAll(strikes) && store.survivors != before) strikes.finish(PrimeStrikes::clockMoved());
}

void applyEvent(RunContext& run, const PrimeWindows::Event& e, const PrimeWindows::Window& w) {
    if (workerClassesDue && static_cast<int64_t>(e.p) > SmallPrimesEnd) {
        workerClassesDue = false;
        if (workersSearch.prepareLike(search)) {
            workersSearch.takeClasses(strideOfCandidates().classes);
            WorkerSearch::publish(workersSearch);
        }
    }
    strikePrime(run, static_cast<int64_t>(e.p), [&](PrimeStrikes& strikes) {
        WorkerSearch::strikePositions(e, w, strikes);
        return true;
    });
}

void searchPrime(RunContext& run, int64_t& p) {
    if (!ready && !setUp(run)) return;
    if (p == handedPrime)
        strikePrime(run, p, [](PrimeStrikes& strikes) { return search.applyPlanned(strikes, handedPlan); });
    else
        strikePrime(run, p, [](PrimeStrikes& strikes) { return search.apply(strikes); });
}

// The primes of a batch are those below the run's limit: the first one at or
// above it stays in the source and goes to the driver unplanned, as does every
// prime before the tables are set up.
uint64_t belowLimit(int64_t limit) {
    uint64_t p = 0;
    return PrimeSource::take(&p, 1, static_cast<uint64_t>(limit)) == 1 ? p : 0;
}

}  // namespace

int64_t next(const RunContext& run) {
    if (ready && nextInBatch >= batch.size()) {
        if (classesDue && handedPrime > SmallPrimesEnd) {
            classesDue = false;
            search.takeClasses(strideOfCandidates().classes);
        }
        const int64_t limit = run.fetchLimit;
        batch.fill([limit] { return belowLimit(limit); }, search.family, search.stride, search.costs, search.walks);
        nextInBatch = 0;
    }
    if (!ready || nextInBatch >= batch.size()) {
        handedPrime = 0;
        return static_cast<int64_t>(PrimeSource::next());
    }
    handedPlan = batch.plan(nextInBatch);
    handedPrime = static_cast<int64_t>(batch.prime(nextInBatch++));
    return handedPrime;
}

ResidueRoutine choose(const RunContext& run, ThreadedForm& threaded) {
    ready = false;
    nextInBatch = batch.size();
    handedPrime = 0;
    search.tiny = run.tinyMode;
    threaded = ThreadedForm{};
    threaded.work = WorkerSearch::work;
    threaded.apply = applyEvent;
    threaded.prepare = prepareThreads;
    threaded.windowLength = WorkerSearch::windowLength;
    const SieveMode mode = params.mode;
    const bool base2 = params.base == 2 || (mode & Mode::Primorial);
    if (!base2) {
        InverseTable::build(params.base);
        residueTest = false;
    } else {
        const bool shortRange = (mode & Mode::FixedK) && params.rangeMax - params.rangeMin < 3000;
        residueTest = !shortRange;
    }
    return searchPrime;
}

}  // namespace FixedK::PrimeRoutine
