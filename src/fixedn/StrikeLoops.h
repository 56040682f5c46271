// Strike loops: remove from the candidate store every candidate k = k0 (mod p)
// of the range, one loop per store kind.  The bitmap and the array loops give
// way to a better variant as p grows; no loop writes run.loop: the step
// handOver switches at run.handOverAt, which whoever hands primes to the
// strikes (the residue routines between the primes of a block, the sieve
// thread before a worker's event) reaches first (reach), and install sets a
// loop with its point (the driver at every run start, handOver, and the
// multi-form loop when a prime brought it a single class, the one hand-over
// that the store decides rather than p).
//
// What the driver calls:
//   StrikeLoops::startRun();                              // at every run start: empty batch
//   StrikeLoops::install(run, StrikeLoops::select(run));  // after the store and sievedTo are set
//   StrikeLoops::flush(run, p);                           // before every save, periodic and final,
//                                                         // with the prime about to be saved
// The pacing values of the run (workQuantum, workCounter, quantumStart) and
// its ending latch (ended) are the driver's to reset at each run.
//
// Every removal is followed by the bookkeeping: survivor count, optional
// verification and log, the progress report, the Remaining criterion and, when
// the last candidate goes, the ending latched for the driver (Removal.h).
#pragma once

#include <cstdint>

#include "core/RunContext.h"

namespace StrikeLoops {
// The first loop of a run for the current store and params.mode: the
// fastarray loop; the single-form bitmap loop for the one-class codes (0x1,
// 0x2, 0x101, 0x102, 0x200, 0x8001, 0x8002) and the multi-form loop for the
// others; for the array, the sparse loop ("Using sparse array algorithm") while
// a pass over all entries is cheaper than lookups at p = sievedTo, else the
// normal loop.
StrikeLoop select(const RunContext& run);

// Makes loop the run's strike loop and sets the prime at which it hands over.
void install(RunContext& run, StrikeLoop loop);

// The hand-over of the strike loop for the primes from p on (p at or past
// run.handOverAt): the multi-form loop strikes what it gathered and
// gives way to the single-form loop above MultiFormLimit, the single-form
// loop empties its queue and gives way to the large-prime loop above
// SingleFormLimit, the sparse array loop gives way to the normal one once a
// pass over all entries costs more than lookups.  Several at once when p is
// past several points.
void handOver(RunContext& run, int64_t p);

// Before the strikes of p: the hand-over when p reached its point.
inline void reach(RunContext& run, int64_t p) {
    if (p >= run.handOverAt) [[unlikely]]
        handOver(run, p);
}

// Empties the multi-form loop's batch: at every run start.
void startRun();

// Strikes the classes that the multi-form loop has gathered for its last
// prime and the members waiting in the strike queue of the bitmap loops, so
// that a save writes a store in which every prime below p has been applied
// and the survivor count is exact.  p is the prime the driver is about to
// save with (the emptied-store ending saves with it).  Does nothing when
// nothing is pending.
void flush(RunContext& run, int64_t p);

// The loops, for the driver's comparisons and for tests.
void fastArrayLoop(RunContext& run, int64_t k0, int64_t p);
void normalArrayLoop(RunContext& run, int64_t k0, int64_t p);
void sparseArrayLoop(RunContext& run, int64_t k0, int64_t p);
void singleFormBitmapLoop(RunContext& run, int64_t k0, int64_t p);
void largePrimeBitmapLoop(RunContext& run, int64_t k0, int64_t p);
// Also takes the final call (k0 = 1, p = 2): strikes the gathered batch only.
void multiFormBitmapLoop(RunContext& run, int64_t k0, int64_t p);

// The primes above which the bitmap loops hand over.
inline constexpr int64_t MultiFormLimit = 100000000;
inline constexpr int64_t SingleFormLimit = 1000000000;
}  // namespace StrikeLoops
