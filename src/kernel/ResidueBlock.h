// Residues of a block of sieving primes, the arithmetic behind every fixed-n
// residue routine.  Each function is a pure function of the primes it is
// given and of the run's constants passed in (n, the base, the primorial
// factors): it writes only its output arrays, so blocks of primes can later be
// worked on several threads with the same results.
//
// A block of Width primes is one group of the kernel's many-modulus paths
// (ModKernel::invPow2Many for 2^-n, the BaseBatch routines for the others),
// which run their moduli in lockstep on the vector lanes chosen from CPUID.
#pragma once

#include <cstdint>

#include "kernel/BaseBatch.h"

namespace ResidueBlock {

inline constexpr int Width = 32;  // primes per block: one group of the kernel's lanes

// r[i] = 2^-n mod p[i] for i < count (count <= Width); p[i] odd, below 2^63.
void invPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n);

// r[i] = w with 2w = 1 - 2^n (mod p[i]), w in [1, p[i]].
void halfOneMinusPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n);

// r[i] = w with 2w = c - b^n (mod p[i]), c = 1 for an even b and 2 for an odd
// one, w in [1, p[i]].
void halfOneMinusPowBase(const uint64_t* p, uint64_t* r, int count, uint32_t base, uint32_t n);

// Residues for a base other than 2: binv[i] = b^-1 mod p[i] and
// r[i] = b^-n mod p[i]; both 0 where b has no inverse (p divides b, or a
// composite p fails the Fermat check).  With a table (b entries,
// t[x] = -x^-1 mod b) b^-1 of the primes up to tableLimit comes from the
// closed form (p*t + 1)/b, exact and below p while p*b <= 2^63; without one,
// and above the limit, from a Fermat power.
void baseInverse(const uint64_t* p, uint64_t* r, uint64_t* binv, int count, uint32_t base,
                 uint32_t n, const uint32_t* table, uint64_t tableLimit);

// N mod p[i], N the product of the factors (packed by BaseBatch::pack).
void productMod(const uint64_t* p, uint64_t* r, int count, const BaseBatch::Factors& factors);

// The residues of the primorial forms, in place: r[i] holds N mod p[i] on
// entry and, on return, its inverse (0 when N mod p is 0 or has none), or the
// progression start w with 2w = 1 - N, w in [1, p].
void primorialInverse(const uint64_t* p, uint64_t* r, int count);
void primorialProgression(const uint64_t* p, uint64_t* r, int count);

}  // namespace ResidueBlock
