// The fixed-n driver's loop with worker threads (the -ot option): below 10^9
// on a large bitmap (any bitmap for the forms without worker windows) every
// thread strikes its own part of it (SplitSweep); elsewhere the workers
// compute the residues of whole windows of primes, the sieve thread applies
// what strikes, window after window, in increasing order of p, and takes the
// same look between primes as the one-thread loop.
//
// A run ends on the same prime as with one thread.  One thread applies the
// primes in blocks of ResidueBlock::Width (the driver's prime and the ones
// its routine takes after it) and only looks at the run between blocks; so
// when a strike stops the run (the Remaining criterion, an emptied store in
// a sub-range), the rest of its block is applied too and the run ends on the
// prime that starts the next block, found by the index of the event among
// the run's primes.
#pragma once

#include <cstdint>
#include <string>

#include "fixedn/DriveCheck.h"

namespace SieveRunThreaded {

struct Outcome {
    bool ran = false;       // the threads ran the run (false: one thread, nothing done)
    bool finished = false;  // the run ended through the finished flag, saved as one thread does
    bool resume = false;    // the threads gave up; the prime source stands at p, one thread goes on
    int64_t p = 0;          // the prime the run ends on (not applied)
};

Outcome loop(SieveRun::DriveCheck& check, const std::string& saveName, int64_t limit);

}  // namespace SieveRunThreaded
