// A run with worker threads (the -ot option), for both engines.  Fixed-n
// runs below 10^9 on a large bitmap (any bitmap for the forms whose events
// are not light) have every thread strike its own part of it (the split sweep);
// elsewhere the workers work out whole windows of primes ahead and the sieve
// thread applies what strikes, window after window, in increasing order of
// p, with the same look between primes as the one-thread loop.
//
// A run ends on the same prime as with one thread.  One thread applies the
// primes in blocks (the driver's prime and the ones its routine takes after
// it) and only looks at the run between blocks; so when a strike stops the
// run (the Remaining criterion, an emptied store), the rest of its block is
// applied too and the run ends on the prime that starts the next block.
#pragma once

#include <cstdint>

#include "core/RunContext.h"
#include "core/RunEnding.h"
#include "kernel/ThreadedForm.h"
#include "run/RunLook.h"

namespace WorkerRun {

// A fixed-n run from params.sievedTo with the routines chosen for it (in run)
// and the residue routine's split for worker threads.  Going
// when the threads did not take the run (one thread, nothing done; the prime
// source of this thread is not placed); GaveUp when they gave up (this
// thread's prime source then stands at p, where one thread goes on);
// otherwise how the run ended.
RunEnding fixedN(RunContext& run, Run::RunLook& look, const ThreadedForm& form, int64_t limit);

// The second phase of a whole fixed-k run from params.sievedTo, searched by
// `threads` workers; Going or GaveUp (with the prime source placed where one
// thread goes on) as above.
RunEnding fixedK(RunContext& run, Run::RunLook& look, int64_t limit, unsigned threads);

}  // namespace WorkerRun
