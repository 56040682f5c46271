// The residue routine of the fixed-k forms that run prime by prime under the
// run's loop (every fixed-k run but the whole run of k*2^n+-1 of base 2:
// k*2^n+-1 in a tiny run, k#*2^n+-1, product k, b^n+-k, the other bases).
// Called once per prime, it finds the n for which p divides the number,
// removes them from the store itself, then ends the prime as the strike loops
// do; in a tiny run a number equal to the prime stays.
#pragma once

#include "core/RunContext.h"
#include "kernel/ThreadedForm.h"

namespace FixedK::PrimeRoutine {

// The routine of the run in params (tiny or not by the run), which sets up
// its tables at its first call; sets threaded to its split for worker threads.
ResidueRoutine choose(const RunContext& run, ThreadedForm& threaded);

// The driver's next prime on one thread, its plan made with a batch of the
// primes after it (all below the run's fetchLimit); the routine searches a
// prime from elsewhere on its own.
int64_t next(const RunContext& run);

}  // namespace FixedK::PrimeRoutine
