// The judge of the fixed-n sieve: an independent statement, in GMP integers,
// of which numbers make up each fixed-n family, and the exact set of k that
// survive sieving by every odd prime up to a bound.
//
// A k is struck by p when p divides one of its numbers and that number is not
// p itself; the sieve never applies 2.  Each number is evaluated modulo p from
// the exact big integer b^e (or n#) reduced by GMP, so nothing here shares
// arithmetic, inverses or strike logic with the engine.
//
// Conventions (the values a user types, not the engine's working ones):
//   n    the n typed for the sieve.  LP and LM (codes 0x1D, 0x2E) in normal mode
//        take their numbers at n-1, n, n+1; the chains (0x2A, 0x15, 0x3F) at
//        n, n+1, ..., n+chainLength-1.  In primorial mode n is the argument
//        of n#.
//   mode the mode word as a sieve file stores it (Primorial, Doubling, EvenK
//        included).  Only fixed-n types are covered.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "core/SieveMode.h"

struct Family {
    SieveMode mode = 0x1;
    uint32_t base = 2;
    int32_t n = 1;
    int64_t kmin = 1;
    int64_t kmax = 1;
    int32_t chainLength = 3;  // chains only; LP and LM always have three positions
};

// A fixed-k family: n runs over [nmin, nmax] and the number is
//   k.b^n+-1        (FixedK; the sign from PlusE or MinusE),
//   k#.2^n+-1       (FixedK with Primorial: k# is the product of the primes up to k),
//   K.2^n+-1        (FixedK with Primorial and factors: K is their product),
//   b^n+-k          (PowerPlusK).
// With OddNOnly only odd n are candidates.  A number equal to p in absolute
// value is prime and stays.
struct FixedKFamily {
    SieveMode mode = 0x101;
    uint32_t base = 2;
    int64_t k = 1;
    std::vector<uint64_t> kFactors;  // non-empty: k is their product
    int64_t nmin = 0;
    int64_t nmax = 0;
};

// One number of a family, written as coefficient*k + constant (the progression
// form is 1*b^n + 2k - c: coefficient 2 on k, constant b^n - c).
struct FamilyMember {
    mpz_class multiplier;  // of k
    mpz_class constant;
};

namespace FamilyOracle {
// True when only k of the parity opposite the base's are candidates (odd k for
// base 2, even k for an odd base, no restriction for EvenK, primorial and
// progression sieves and even bases above 2).
bool parityRestricted(const Family& family);
bool isCandidate(const Family& family, int64_t k);

// The primorial part P of a primorial family: n#, n#/2 for LP and LM, n#/5 for
// the 3-tuple, n#/35 for the 4-tuple.
mpz_class primorialPart(const Family& family);

// B(0)/k: b^e (e the working exponent) or P.  The strike residue of a prime is
// the inverse of this modulo p.
mpz_class positionZeroUnit(const Family& family);

// The numbers of the family as linear forms in k.
std::vector<FamilyMember> members(const Family& family);
// The numbers of the family for one k, evaluated.
std::vector<mpz_class> numbers(const Family& family, int64_t k);

// The odd primes from 3 to bound inclusive.
std::vector<uint64_t> oddPrimes(uint64_t bound);

// Every candidate k of [kmin, kmax] that no odd prime up to bound strikes.
std::vector<int64_t> survivors(const Family& family, uint64_t bound);
// The same for a given list of candidates and a given list of primes.
std::vector<int64_t> survivors(const Family& family, const std::vector<int64_t>& candidates,
                               const std::vector<uint64_t>& primes);
// Whether p strikes k: p divides a number of k's family that is not p itself.
bool strikes(const Family& family, int64_t k, uint64_t p);

// The fixed-k families: the multiplier of b^n (k, k# or the product), the
// number of n, and the n of a list (or of the whole range) that no prime of
// the list (or no odd prime up to bound) strikes.
mpz_class kPart(const FixedKFamily& family);
mpz_class number(const FixedKFamily& family, int64_t n);
std::vector<int64_t> candidates(const FixedKFamily& family);
std::vector<int64_t> survivors(const FixedKFamily& family, const std::vector<int64_t>& candidates,
                               const std::vector<uint64_t>& primes);
std::vector<int64_t> survivors(const FixedKFamily& family, uint64_t bound);
}  // namespace FamilyOracle
