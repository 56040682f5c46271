// The routines a run works through, chosen once per run so that the inner
// loops carry no tests of the sieve type, the store or the processor: the
// residue routine (where the multiples of p start), the strike routine of the
// sieve type (the classes of every form) and the strike loop of the store.
// Written by the driver at the start of every run; afterwards the strike loop
// changes only through its hand-over step (fixedn/StrikeLoops: handOver),
// which also moves handOverAt; read by the inner loops.  (The routine's split
// for worker threads, ThreadedForm, is handed by the choice to the driver,
// which passes it on.)
#pragma once

#include <cstdint>

using ResidueRoutine = void (*)(int64_t& p);
// binv: b^-1 mod p, read by the strike routines that step by the base (a
// general base); the others take any value.
using StrikeRoutine = void (*)(int64_t& p, int64_t r, uint64_t binv);
using StrikeLoop = void (*)(int64_t k0, int64_t p);

struct Routines {
    ResidueRoutine residue = nullptr;
    StrikeRoutine strike = nullptr;
    StrikeLoop loop = nullptr;
    // The first prime whose strikes go through another loop (INT64_MAX:
    // none): whoever hands primes to the strikes hands over there first.
    int64_t handOverAt = INT64_MAX;
};

inline Routines routines;
