// The three routines a run works through, chosen once by the driver: the
// residue routine (where the multiples of p start), the strike routine of the
// sieve type (the classes of every form) and the strike loop of the store.
#pragma once

#include <cstdint>

using ResidueRoutine = void (*)(int64_t& p);
using StrikeRoutine = void (*)(int64_t& p, int64_t r);
using StrikeLoop = void (*)(int64_t k0, int64_t p);

struct Routines {
    ResidueRoutine residue = nullptr;
    StrikeRoutine strike = nullptr;
    StrikeLoop loop = nullptr;
};

inline Routines routines;
