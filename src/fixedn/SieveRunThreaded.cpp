#include "fixedn/SieveRunThreaded.h"

#include <algorithm>
#include <cmath>

#include "core/ProgramOptions.h"
#include "core/Routines.h"
#include "core/RunValues.h"
#include "core/SieveParams.h"
#include "files/Progress.h"
#include "fixedn/SplitSweep.h"
#include "kernel/PrimeSource.h"
#include "kernel/WindowDrain.h"

namespace SieveRunThreaded {
namespace {

// A window keeps about this many events (32 bytes each).  Below the top of
// the range, where every prime is an event, that keeps the windows short;
// above it, where the events thin out as rangeMax/p, a window holds more
// primes, up to this many or enough that placing a generator at its start
// costs little beside the sieving of the window.  (Fixed-k forms size their
// windows themselves.)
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

}  // namespace

Outcome loop(SieveRun::DriveCheck& check, const std::string& saveName, int64_t limit) {
    Outcome out;
    const unsigned threads = PrimeWindows::threadsFor(options.Threads);
    const ThreadedForm form = routines.threaded;
    if (threads < 2) return out;
    auto start = static_cast<uint64_t>(params.sievedTo);
    PrimeWindows::Pipeline pipeline;
    // The workers' windows from start on; false when the form has none or
    // they cannot start.
    const auto startWindows = [&] {
        if (form.work == nullptr || (form.prepare != nullptr && !form.prepare())) return false;
        share = form.share;
        rangeTop = static_cast<double>(params.rangeMax) + 1.0;
        return pipeline.start(start, static_cast<uint64_t>(limit), threads, form.work,
                              form.windowLength != nullptr ? form.windowLength : windowLength);
    };
    // Below 10^9 on a bitmap the threads share the strikes; the workers take
    // the primes above, or one thread when they cannot.
    if (SplitSweep::suits(form, limit)) {
        ShowStatusF("Sieving with %u threads.", threads);
        out.ran = true;
        const SplitSweep::Ending swept = SplitSweep::sweep(check, saveName, limit, threads);
        switch (swept.kind) {
            case SplitSweep::Ending::Kind::Reached: break;
            case SplitSweep::Ending::Kind::Ended: out.p = swept.p; return out;
            case SplitSweep::Ending::Kind::Finished: out.finished = true; return out;
        }
        start = static_cast<uint64_t>(swept.p) - 1;
        if (!startWindows()) {
            PrimeSource::start(static_cast<int64_t>(start), false);
            out.resume = true;
            return out;
        }
    } else {
        if (!startWindows()) return out;
        ShowStatusF("Sieving with %u threads.", threads);
        out.ran = true;
    }

    const PrimeWindows::Ending end = PrimeWindows::drain(
        pipeline, form.apply, form.width, start, limit, [&check](int64_t p) { return check.pass(p); },
        [] { return runValues.finished || !SieveRun::running(); });
    switch (end.kind) {
        case PrimeWindows::Ending::Kind::Passed: out.p = end.p; break;
        case PrimeWindows::Ending::Kind::Stopped:
            if (runValues.finished) {
                if (!runValues.append) SieveRun::save(saveName, end.blockPrime, false);
                out.finished = true;
                break;
            }
            out.p = end.p;
            check.pass(out.p);
            break;
        case PrimeWindows::Ending::Kind::Failed:
            ShowStatus("Not enough memory for the worker threads; the sieve goes on with one thread.");
            out.resume = true;
            break;
    }
    return out;
}

}  // namespace SieveRunThreaded
