// The run state: the one word that the break handler changes while a sieve
// runs.  It is a lock-free atomic so that the handler can write it safely.
// Written by the break handler (files/BreakSignal: a stop by the user), the
// command line and the main loop (control/CommandLine, control/MainLoop:
// between runs), the sieve start (run/SieveRun), the stop criteria
// (files/StopCriteria), the emptied-store ending and a failed verification
// (files/Removal), and a fixed-k run that cannot set up its search
// (fixedk/PrimeRoutine, fixedk/WholeRun); the loops and the main loop read it.
#pragma once

#include <atomic>
#include <cstdint>

namespace RunState {
inline constexpr int32_t Stop = 0;         // nothing running, or stop at the next check
inline constexpr int32_t Starting = 1;     // a sieve start (sub-ranges) is in progress
inline constexpr int32_t Sieving = 2;      // the main sieve run
inline constexpr int32_t Interrupted = 4;  // the user broke off (or the program just started)
}  // namespace RunState

inline std::atomic<int32_t> runState{RunState::Interrupted};
static_assert(std::atomic<int32_t>::is_always_lock_free);

// The breaks (Ctrl-C, SIGTERM) that found no sieve to stop: the second one of
// a run, or one between runs.  Written by the break handler only; a write
// that is being retried gives up when it grows.
inline std::atomic<uint32_t> repeatedBreaks{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

namespace RunState {
// A sieve start or its main run is going on: the loops go on with the next
// prime only then.
inline bool running() {
    const int32_t state = runState.load(std::memory_order_relaxed);
    return state == Starting || state == Sieving;
}
}  // namespace RunState
