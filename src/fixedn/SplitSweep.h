// The primes of a fixed-n run below 10^9 swept by all its threads at once,
// where striking the bitmap outweighs the residues: every thread owns a part
// of the bitmap, cut on cache lines.  The sieve thread cuts the primes into
// rounds of whole blocks (the blocks of the one-thread residue routines); in
// each round every thread first works out the residues and classes of a
// share of the primes, then strikes every class of the round in its own
// part.  Clearing bits commutes, so after a round the bitmap and the count
// are those of one thread after the same primes.
//
// A round ends where one thread would look at the run (a progress line, a
// save, a break, the limit), so the look finds the store as one thread
// would.  What ends a run between two primes (the Remaining criterion, an
// emptied store) must not happen inside a round: a round whose strikes could
// bring the count that low notes the bits it clears (or, where they could
// outnumber the bitmap's words, keeps a copy of the bitmap), and when it did
// bring the count that low, the bits are put back and the round goes again
// on the sieve thread through the one-thread routines, which end the run
// where one thread ends it.
#pragma once

#include <cstdint>

#include "core/PrimeLook.h"
#include "core/RunContext.h"
#include "core/RunEnding.h"
#include "kernel/ThreadedForm.h"

namespace SplitSweep {

// Below this many bits (4 MiB) the bitmap stays in the cache (tests lower it
// to sweep small runs).
inline uint64_t cacheBits = uint64_t{1} << 25;

// Whether the run suits the sweep: a bitmap (too large for the cache when
// the form's events are light), no verification, a form with classes,
// and primes below the top still to apply.
bool suits(const RunContext& run, const ThreadedForm& form, int64_t limit);

// The primes below this go through the sweep: below 10^9 (above it the
// bitmap loops report every removal) and, on a bitmap the cache holds, while
// a prime has many members in the range.
int64_t top(const RunContext& run, const ThreadedForm& form, int64_t limit);

// Applies the primes above params.sievedTo up to the top through the form's
// residues and classes, with `threads`
// threads (the calling one among them), taking the run's look before each
// round; places this thread's prime source for itself.  Ends Reached (p, the
// first prime not applied, starts a block), Looked (the look refused p, not
// applied), or with the ending that a strike of the one-thread routines
// latched (Finished with the prime handed to the routine, Emptied).
RunEnding sweep(RunContext& run, PrimeLook& look, const ThreadedForm& form, int64_t limit, unsigned threads);

}  // namespace SplitSweep
