// Strike routines: for one prime p and the residue r = B(0)^-1 mod p of the
// residue routine, the first k of the class of every number of the sieve type
// (k.B(j)+1 starts at p - r_j, k.B(j)-1 at r_j, ...), each handed to the
// current strike loop.  One routine per type code, position stepping and
// variant is instantiated from a table of forms, so a call does no tests of
// the sieve type.
//
// What the driver calls:
//   run.strike = StrikeRoutines::select(params.mode, params.base, run.tinyMode);
// once per run, after the run's tiny values and params (chainLength,
// rangeMax) are final.  A null result means the type has no strike routine
// (b^n+k, b^n-k: their residue routines strike by themselves).  The tiny
// variants read the run's powerValue (b^e, e the working exponent) or
// primorialValue (P) on every call; every routine strikes through run.loop.
//
// A residue routine for a base other than 2 passes b^-1 mod p with the
// residue; the generalised positions step with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SieveMode.h"
#include "core/RunContext.h"

namespace StrikeRoutines {
// The routine of the type code of mode (codes 0x101 and 0x102 take the normal
// routine of 0x1 and 0x2 in both variants).  Positions halve for base 2,
// Doubling and Primorial; otherwise they step by the b^-1 passed.
StrikeRoutine select(SieveMode mode, uint32_t base, bool tiny);

// The classes of the normal routine of mode's type, written out instead of
// struck: classes(primes, r, binv, n, k) writes the first k of each class of
// each of the n primes, `count` a prime, into k (0 where the class has no k
// in the range); binv[i] is b^-1 mod primes[i], read only by the routines
// that step by the base.  Pure: reads only params (rangeMax, chainLength).
// Empty for the tiny variants.
using ClassesRoutine = void (*)(const uint64_t* primes, const uint64_t* r, const uint64_t* binv, size_t count,
                                int64_t* k);
struct Classes {
    ClassesRoutine classes = nullptr;
    int count = 0;
};
Classes classesOf(StrikeRoutine routine, SieveMode mode);

// True when routine is the normal routine of code (0x1, 0x2, 0x3) whatever
// its stepping: the base-2 residue routines that strike by themselves ask.
bool isNormalRoutineOf(StrikeRoutine routine, SieveMode code);
}  // namespace StrikeRoutines
