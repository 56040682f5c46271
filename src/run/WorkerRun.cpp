// The windows of the fixed-n forms are sized from the share of their primes
// that strike; the fixed-k search sizes its own.
#include "run/WorkerRun.h"

#include <algorithm>
#include <cmath>

#include "core/ProgramOptions.h"
#include "core/RunContext.h"
#include "core/SieveParams.h"
#include "files/Progress.h"
#include "fixedk/WholeRun.h"
#include "fixedn/SplitSweep.h"
#include "kernel/PrimeSource.h"
#include "run/WindowDrain.h"

namespace WorkerRun {
namespace {

// A window keeps about this many events (32 bytes each).  Below the top of
// the range, where every prime is an event, that keeps the windows short;
// above it, where the events thin out as rangeMax/p, a window holds more
// primes, up to this many or enough that placing a generator at its start
// costs little beside the sieving of the window.
constexpr double EventsPerWindow = 131072;
constexpr double PrimesPerWindow = 8388608;

double share = 0;
double rangeTop = 0;

uint64_t windowLength(uint64_t lo) {
    const double from = std::max(static_cast<double>(lo), 1000.0);
    double primes = EventsPerWindow;
    if (share > 0) {
        const double eventBound = EventsPerWindow * from / (share * rangeTop);
        primes = std::max(EventsPerWindow,
                          std::min(eventBound, std::max(PrimesPerWindow, PrimeWindows::placingPrimes(lo))));
    }
    return static_cast<uint64_t>(primes * std::log(from)) + 1;
}

void sayThreads(unsigned threads) { ShowStatusF("Sieving with %u threads.", threads); }

// The windows from start on, drained through apply; a strike that stopped
// the run ends it where one thread ends it: the ending latched by the strike
// (saved with the prime that starts the stopping block, as one thread saves
// with the prime it handed its routine), else the look at the next block.
template <typename Apply>
RunEnding drainWindows(RunContext& run, PrimeWindows::Pipeline& pipeline, Run::RunLook& look, Apply apply,
                       uint64_t width, uint64_t start, int64_t limit) {
    const auto stopped = [&run] { return run.ended != RunEnding::Kind::Going || !RunState::running(); };
    RunEnding end = Run::drain(pipeline, apply, width, start, limit, [&look](int64_t p) { return look.pass(p); },
                               stopped);
    switch (end.kind) {
        case RunEnding::Kind::Stopped:
            if (run.ended == RunEnding::Kind::Finished) return {RunEnding::Kind::Finished, end.blockP};
            if (run.ended == RunEnding::Kind::Emptied) return {RunEnding::Kind::Emptied, run.endedAt};
            look.pass(end.p);
            return {RunEnding::Kind::Looked, end.p};
        case RunEnding::Kind::GaveUp:
            ShowStatus("Not enough memory for the worker threads; the sieve goes on with one thread.");
            return end;
        default:
            return end;
    }
}

}  // namespace

RunEnding fixedN(RunContext& run, Run::RunLook& look, const ThreadedForm& form, int64_t limit) {
    const unsigned threads = PrimeWindows::threadsFor(options.Threads);
    if (threads < 2) return {};
    auto start = static_cast<uint64_t>(params.sievedTo);
    PrimeWindows::Pipeline pipeline;
    // The workers' windows from start on; false when the form has none or
    // they cannot start.
    const auto startWindows = [&] {
        if (form.work == nullptr || (form.prepare != nullptr && !form.prepare(run))) return false;
        share = form.share;
        rangeTop = static_cast<double>(params.rangeMax) + 1.0;
        return pipeline.start(start, static_cast<uint64_t>(limit), threads, form.work,
                              form.windowLength != nullptr ? form.windowLength : windowLength);
    };
    // Below 10^9 on a bitmap the threads share the strikes; the workers take
    // the primes above, or one thread when they cannot.
    if (SplitSweep::suits(run, form, limit)) {
        sayThreads(threads);
        const RunEnding swept = SplitSweep::sweep(run, look, form, limit, threads);
        if (swept.kind != RunEnding::Kind::Reached) return swept;
        start = static_cast<uint64_t>(swept.p) - 1;
        if (!startWindows()) {
            PrimeSource::start(static_cast<int64_t>(start));
            return {RunEnding::Kind::GaveUp, swept.p};
        }
    } else {
        if (!startWindows()) return {};
        sayThreads(threads);
    }
    const PrimeWindows::Apply apply = form.apply;
    return drainWindows(
        run, pipeline, look,
        [&run, apply](const PrimeWindows::Event& e, const PrimeWindows::Window& w) { apply(run, e, w); },
        form.width, start, limit);
}

RunEnding fixedK(RunContext& run, Run::RunLook& look, int64_t limit, unsigned threads) {
    PrimeWindows::Pipeline pipeline;
    FixedK::WholeRun::publishForWorkers();
    const auto start = static_cast<uint64_t>(params.sievedTo);
    if (!pipeline.start(start, static_cast<uint64_t>(limit), threads, FixedK::WholeRun::work,
                        FixedK::WholeRun::windowLength)) {
        PrimeSource::start(params.sievedTo);
        return {RunEnding::Kind::GaveUp, params.sievedTo};
    }
    sayThreads(threads);
    return drainWindows(
        run, pipeline, look,
        [&run, &look](const PrimeWindows::Event& e, const PrimeWindows::Window& w) {
            FixedK::WholeRun::strikeEvent(run, e, w, look.reportDue);
        },
        1, start, limit);
}

}  // namespace WorkerRun
