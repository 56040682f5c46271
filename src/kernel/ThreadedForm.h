// A residue routine split for worker threads: the work that the workers do
// on windows of primes, and what the sieve thread applies of it, prime by
// prime; and, for the forms whose strikes dominate, the pieces of the sweep
// that shares the bitmap among the threads.  The choice of a run's routine
// hands it to the driver, which passes it to the threads' loops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/RunContext.h"
#include "kernel/PrimeWindows.h"

struct ThreadedForm {
    // Runs on a worker: the events of a stretch of consecutive primes of the
    // window (first: the index of primes[0] in the window).
    void (*work)(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) = nullptr;
    // Runs on the sieve thread: strikes one event of the window.
    PrimeWindows::Apply apply = nullptr;
    // Above the range, about share*(rangeMax + 1)/p of the primes are events
    // (0: a share that does not fall with p).
    double share = 0;
    // The primes the routine takes per call (the driver's prime included).
    uint64_t width = 1;
    // Called on the sieve thread before the workers start; false: the run
    // goes on with one thread.
    bool (*prepare)(RunContext& run) = nullptr;
    // The length of the window above lo, when the form has its own (null:
    // from the share of events).
    uint64_t (*windowLength)(uint64_t lo) = nullptr;

    // The events go straight to the strike loop (k.b^n+1, k.b^n-1, the
    // twins): on a bitmap that the cache holds, the windows beat the sweep.
    bool lightEvents = false;

    // The split sweep of the bitmap (null: none): the residues of a stretch
    // of primes (r, and binv = b^-1 where the form steps by the base), and
    // the first k of each class of each prime of a stretch (`classCount` a
    // prime, 0 for a class without a k in the range).  Pure functions of the
    // primes and the run's constants, called on every thread of the sweep.
    void (*residues)(const uint64_t* primes, size_t count, uint64_t* r, uint64_t* binv) = nullptr;
    void (*classes)(const uint64_t* primes, const uint64_t* r, const uint64_t* binv, size_t count,
                    int64_t* k) = nullptr;
    int classCount = 0;
};
