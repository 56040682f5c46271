// The driver of every run: the root limit and tiny test, the choice of the
// routines, then the loop over the primes, written once for both engines.
// The common step costs one prime, one mask test, one run-state test, one
// limit test and one call of the engine's step (the fixed-n residue routines
// take a whole block of primes at a time); the clock, progress line, stop
// criteria and periodic saves are looked at only when the report bits of p
// change or the fast test fails (RunLook).
//
// The fixed-k forms k*2^n+-1 of base 2 run whole under the fixed-k search
// (in phases, see fixedk/WholeRun.h); every other form runs prime by prime
// through the residue routine chosen for it (a fixed-k one takes the primes
// from its own batch of plans).  With worker threads the run
// goes through WorkerRun first, and one thread takes over where they stop.
//
// Before every save, periodic or final, the classes that the multi-form
// bitmap loop still holds are struck, and the residue routines hold no primes
// back, so a saved file never claims a prime whose strikes are missing.
#include <string>

#include "catalogue/SieveCatalogue.h"
#include "core/ProgramOptions.h"
#include "core/RunState.h"
#include "core/RunContext.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "fixedk/PrimeRoutine.h"
#include "fixedk/WholeRun.h"
#include "fixedn/ResidueMembers.h"
#include "fixedn/SieveRunFeed.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeRoutines.h"
#include "kernel/ModKernel.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"
#include "run/RunLimits.h"
#include "run/RunLook.h"
#include "run/SieveRun.h"
#include "run/WorkerRun.h"

namespace SieveRun {
namespace {

// The report bits of the looks: bit 24 of p for the fixed-n forms, bit 20 for
// the fixed-k ones; the whole fixed-k run adapts its mask from bit 16.
constexpr uint32_t FixedNReportMask = 1u << 24;
constexpr uint32_t FixedKReportMask = 1u << 20;
constexpr uint32_t WholeRunReportMask = 1u << 16;

// The routines of the run, and the residue routine's split for worker threads.
ThreadedForm chooseRoutines(RunContext& run, bool fixedK) {
    ThreadedForm threaded;
    run.strike = StrikeRoutines::select(params.mode, params.base, run.tinyMode);
    StrikeLoops::install(run, StrikeLoops::select(run));
    if (fixedK)
        run.residue = FixedK::PrimeRoutine::choose(run, threaded);
    else
        run.residue = ResidueMembers::choose(params.mode, params.base, static_cast<uint32_t>(params.fixedValue),
                                             run.strike, threaded);
    return threaded;
}

// The end of a run that applies no prime: a save with it keeps the file's
// sieved-to value (less one only at the very top of the int64 range).
int64_t unchangedEnd() {
    return params.sievedTo == INT64_MAX ? INT64_MAX : params.sievedTo + 1;
}

// The loop of one thread: the look before each prime, the engine's step,
// and the ending a strike latched.
template <typename Next, typename Step>
RunEnding oneThread(const RunContext& run, Run::RunLook& look, Next next, Step step) {
    for (;;) {
        const int64_t p = next();
        if (!look.pass(p)) return {RunEnding::Kind::Looked, p};
        step(p);
        if (run.ended != RunEnding::Kind::Going) [[unlikely]]
            return run.latchedEnding(p);
    }
}

// The last save of a run and what follows it, by how the run ended.
RunEnding finish(RunContext& run, const RunEnding& end, const Run::SaveTarget& target, Run::BeforeSave beforeSave) {
    switch (end.kind) {
        case RunEnding::Kind::Finished:
            // sievedTo stays: the primes of the block were not all looked at.
            if (!run.append) Run::save(run, target, end.p, false, beforeSave);
            return end;
        case RunEnding::Kind::Emptied:
            Run::save(run, target, end.p, run.append, beforeSave);
            ShowStatus("##");
            return end;
        case RunEnding::Kind::Looked:
            // A later part of a new range stopped by the user saves nothing.
            if (run.append && runState == RunState::Interrupted) return end;
            Run::save(run, target, end.p, run.append, beforeSave);
            if (runState != RunState::Starting)
                ShowStatusF("#oOutput file '%s' generated, contains %u %c's", target.name.c_str(), store.survivors,
                            params.varLetter);
            params.sievedTo = end.p;
            return end;
        default:
            return end;
    }
}

// One phase of a whole fixed-k run (see fixedk/WholeRun.h).
RunEnding wholeRunPhase(RunContext& run, const Run::SaveTarget& target, int64_t limit) {
    const RunEnding refused = FixedK::WholeRun::prepare();
    if (refused.kind != RunEnding::Kind::Going) return refused;
    Run::RunLook look(run, target, true, limit, currentTime(), {WholeRunReportMask, true}, nullptr);
    const bool first = FixedK::WholeRun::firstPhase();
    const unsigned threads = PrimeWindows::threadsFor(options.Threads);
    if (!first && threads > 1 && params.sievedTo < limit) {
        const RunEnding threaded = WorkerRun::fixedK(run, look, limit, threads);
        if (threaded.kind != RunEnding::Kind::GaveUp) return threaded;
    } else {
        PrimeSource::start(params.sievedTo);
    }
    if (first)
        return oneThread(run, look, [] { return static_cast<int64_t>(PrimeSource::next()); },
                         [&run, &look](int64_t p) { FixedK::WholeRun::strikeFirstPhase(run, p, look.reportDue); });
    return oneThread(run, look, FixedK::WholeRun::nextPlanned,
                     [&run, &look](int64_t p) { FixedK::WholeRun::strikePlanned(run, p, look.reportDue); });
}

// The whole run saves to the output file of the main run (see drive).
RunEnding wholeFixedKRun(RunContext& run, const Run::SaveTarget& target, int64_t limit) {
    for (;;) {
        run.ended = RunEnding::Kind::Going;
        const RunEnding end = wholeRunPhase(run, target, limit);
        if (end.kind != RunEnding::Kind::PhaseDone) return finish(run, end, target, nullptr);
    }
}

}  // namespace

RunEnding drive(RunContext& run, const Run::SaveTarget& target, bool periodicSaves) {
    const std::time_t t0 = currentTime();
    run.ended = RunEnding::Kind::Going;
    run.endedAt = 0;
    StrikeLoops::startRun();
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    run.quantumStart = t0;
    run.workQuantum = InitialWorkQuantum;
    run.workCounter = 0;

    RunLimits::showDigitsMessage();
    run.kProductText.clear();
    if (params.kIsProduct) {
        for (uint64_t factor : params.kFactors)
            run.kProductText += std::to_string(factor) + "*";
        if (!run.kProductText.empty()) run.kProductText.pop_back();
    }
    RunLimits::applyRootLimitAndTinyTest(run);
    // Every prime below `limit` is applied.  A limit taken from the root is
    // inclusive: a prime equal to it is applied too, so a run cut at the root
    // always ends on a prime above it, with the message that says so.
    const int64_t limit = run.pLimitIsRoot ? params.pLimit + 1 : params.pLimit;
    // A file sieved at or past the limit gets no prime at all: near 2^63 the
    // generator's values would wrap before ever reaching the limit.
    const bool alreadyPast = params.sievedTo >= limit;

    Progress::resetRateWindow();
    ShowStatus("#s");
    ShowStatus("Initialising sieve...");
    const ThreadedForm threaded = chooseRoutines(run, fixedK);
    run.fetchLimit = limit;
    ShowStatus("Done.");
    ShowStatusF("%s Starting sieve %s", TimeOfDay(currentTime()).c_str(),
                params.sievedTo < 1000000000 && !fixedK ? "(reduced screen output while p < 1 billion)"
                                                        : "");
    // The whole fixed-k run takes neither the parts of a new sieve, whose
    // saves append, nor a tiny run, whose primes may equal a number of the
    // sieve.
    if (!alreadyPast && periodicSaves && !run.tinyMode && FixedK::WholeRun::takes())
        return wholeFixedKRun(run, target, limit);

    Run::RunLook look(run, target, periodicSaves, limit, t0, {fixedK ? FixedKReportMask : FixedNReportMask, false},
                      StrikeLoops::flush);
    RunEnding end;
    if (alreadyPast) {
        end = {RunEnding::Kind::Looked, unchangedEnd()};
        ShowSievedUpTo(end.p - 1);
        if (run.pLimitIsRoot && end.p > params.pLimit)
            ShowStatus("#rSieve terminated : All remaining values yield prime numbers !!");
    } else {
        // The prime source of this thread is placed only for a run without
        // worker threads, which have their own.
        end = WorkerRun::fixedN(run, look, threaded, limit);
        if (end.kind == RunEnding::Kind::Going) PrimeSource::start(params.sievedTo);
        const auto step = [&run](int64_t p) { run.residue(run, p); };
        if (end.kind == RunEnding::Kind::Going || end.kind == RunEnding::Kind::GaveUp)
            end = fixedK ? oneThread(run, look, [&run] { return FixedK::PrimeRoutine::next(run); }, step)
                         : oneThread(run, look, [] { return SieveRunFeed::next(); }, step);
    }
    return finish(run, end, target, StrikeLoops::flush);
}

}  // namespace SieveRun
