// Strike loops: remove from the candidate store every candidate k = k0 (mod p)
// of the range, one loop per store kind.  The bitmap and the array loops hand
// over to a better variant by themselves as p grows (routines.loop is
// replaced), so the driver installs the first loop afresh at every run.
//
// What the driver calls:
//   StrikeLoops::startRun();                      // at every run start: empty batch
//   routines.loop = StrikeLoops::select();        // after the store and sievedTo are set
//   StrikeLoops::flush(p);                        // before every save, periodic and final,
//                                                 // with the prime about to be saved
// The pacing values (runValues.workQuantum, workCounter, quantumStart) and
// the ending latch (runValues.ended) are the driver's to reset at each run.
//
// Every removal is followed by the bookkeeping: survivor count, optional
// verification and log, the progress report, the Remaining criterion and, when
// the last candidate goes, the ending latched for the driver (Removal.h).
#pragma once

#include <cstdint>

#include "core/Routines.h"

namespace StrikeLoops {
// The first loop of a run for the current store and params.mode: the
// fastarray loop; the single-form bitmap loop for the one-class codes (0x1,
// 0x2, 0x101, 0x102, 0x200, 0x8001, 0x8002) and the multi-form loop for the
// others; for the array, the sparse loop ("Using sparse array algorithm") while
// a pass over all entries is cheaper than lookups at p = sievedTo, else the
// normal loop.
StrikeLoop select();

// Empties the multi-form loop's batch: at every run start.
void startRun();

// Strikes the classes that the multi-form loop has gathered for its last
// prime and the members waiting in the strike queue of the bitmap loops, so
// that a save writes a store in which every prime below p has been applied
// and the survivor count is exact.  p is the prime the driver is about to
// save with (the emptied-store ending saves with it).  Does nothing when
// nothing is pending.
void flush(int64_t p);

// The loops, for the driver's comparisons and for tests.
void fastArrayLoop(int64_t k0, int64_t p);
void normalArrayLoop(int64_t k0, int64_t p);
void sparseArrayLoop(int64_t k0, int64_t p);
void singleFormBitmapLoop(int64_t k0, int64_t p);
void largePrimeBitmapLoop(int64_t k0, int64_t p);
// Also takes the final call (k0 = 1, p = 2): strikes the gathered batch only.
void multiFormBitmapLoop(int64_t k0, int64_t p);

// The primes above which the bitmap loops hand over.
inline constexpr int64_t MultiFormLimit = 100000000;
inline constexpr int64_t SingleFormLimit = 1000000000;
}  // namespace StrikeLoops
