// The powers of the plans of several primes at once.  A plan's powers come in
// up to four chains per prime (PowerChains); a batch of primes computes them
// as lanes, one prime per lane, every lane with its own modulus.  The
// portable routine runs each prime's chains in lockstep (powersTogether); the
// AVX-512 IFMA ones run sixteen primes in the lanes of two registers with
// 52-bit Montgomery products for moduli below NarrowModulusLimit, and with
// products of two 52-bit limbs for the wider ones; the AVX2 one runs sixteen
// primes in the lanes of four registers as exact doubles, for moduli below
// NarrowModulusLimit.  All give every power fully reduced, so their results
// are the same numbers.
#pragma once

#include <cstdint>

#include "fixedk/PowerResidue.h"
#include "kernel/Montgomery.h"

namespace FixedK {

// Up to four chains x^e of one prime: the same count and Times for every
// prime of a batch, but for their values.
struct PowerChains {
    uint32_t count = 0;
    Times times[4] = {};
    uint64_t bases[4] = {};      // Montgomery form
    uint64_t exponents[4] = {};  // 0 for a chain past count
    uint64_t powers[4] = {};     // the results, Montgomery form
};

// The powers of one prime's chains.
inline void powersOf(const Montgomery::Modulus& mod, PowerChains& chains) {
    switch (chains.count) {
        case 1: powersTogether<1>(mod, chains.bases, chains.times, chains.exponents, chains.powers); break;
        case 2: powersTogether<2>(mod, chains.bases, chains.times, chains.exponents, chains.powers); break;
        case 3: powersTogether<3>(mod, chains.bases, chains.times, chains.exponents, chains.powers); break;
        default: powersTogether<4>(mod, chains.bases, chains.times, chains.exponents, chains.powers); break;
    }
}

inline constexpr uint32_t PowerLanes = 16;  // a multiple of 8

// The powers of lanes primes (at most PowerLanes): mods[i] and chains[i] are
// prime i's, and every prime's chains have the Times of chains[0]; the
// powers of a chain past a prime's count are left as they fall.
using LanePowers = void (*)(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes);

// The most chains of any of the lanes: the lane routines run that many.
uint32_t mostChains(PowerChains* const* chains, uint32_t lanes);

void lanePowersPortable(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes);
// Every modulus below NarrowModulusLimit.
void lanePowersAvx2(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes);
// Every modulus below NarrowModulusLimit.
void lanePowersAvx512Ifma(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes);
// Any moduli: all of them portably when one is at or above WideModulusLimit.
void lanePowersAvx512IfmaWide(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes);

}  // namespace FixedK
