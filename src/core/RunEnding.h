// How a run, or one stretch of it, ends: the one record that every loop over
// the primes returns (the one-thread loop, the worker windows, the split
// sweep, the fixed-k driver's phases) and that the sieve start hands up to
// the main loop.  An ending that comes from inside a prime (the store
// emptied, tables that could not be had) is latched in the run context by
// the strike that met it, and the loop that called the strike returns it.
#pragma once

#include <cstdint>

struct RunEnding {
    enum class Kind : uint8_t {
        // The latch at rest: nothing has ended the run.
        Going,
        // The look between primes ended the run before p: the prime limit, a
        // stop criterion or a break.  The final save records p - 1.
        Looked,
        // A strike stopped the run inside a block of primes applied together:
        // p starts the next block, blockP the stopping one.
        Stopped,
        // No candidate is left outside the main run (a part of a new range,
        // a stop already asked for), or the run's tables could not be had: the
        // file is saved with p unless the run appends, sievedTo unchanged.
        Finished,
        // The main run removed its last candidate (at p): the file is saved
        // with p; the main loop goes on (to the menu or the next value of an
        // auto-increment), and an unattended sieve ends with status 3.
        Emptied,
        // The fixed-k driver's first phase is over; its second one follows.
        PhaseDone,
        // The split sweep reached its top: p, not applied, starts a block.
        Reached,
        // The worker threads could not go on: one thread goes on at p.
        GaveUp,
        // The sieve start made no run and wrote no output file: the family or
        // the store was refused, or a new range split into parts was stopped
        // before every part was sieved.
        Refused,
    };
    Kind kind = Kind::Going;
    int64_t p = 0;
    int64_t blockP = 0;
};
