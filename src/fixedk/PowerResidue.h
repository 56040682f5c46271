// The power-residue class of the exponent: for a prime p, d the part of p - 1
// made of 2^4, 3^2 and the small primes above them (PiecePrimes, up to a
// bound chosen per run) and h = (p - 1)/d, every solution n of c*b^n = t
// (mod p) also solves x*u^n = w with u = b^h, x = c^h, w = t^h, and u has an
// order e dividing d.  So n lies in one class modulo e, found piece by piece
// (one prime power of d at a time, a short walk each, joined by the Chinese
// remainder theorem), or there is no solution at all.  A search then visits
// only the positions of that class: about sqrt(e) times fewer steps.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "kernel/Montgomery.h"

namespace FixedK {

// How a chain of powersTogether multiplies by its base: a Montgomery product,
// or for the base 2 and its inverse a doubling or a halving.
enum class Times : uint8_t { Product, Double, Halve };

// x_i^e_i for Count bases in Montgomery form, in lockstep: the chains are
// independent, so their products overlap, and a product by the base is kept
// or dropped by a mask, not by a branch on the exponent's bits.
template <int Count>
inline void powersTogether(const Montgomery::Modulus& mod, const uint64_t* bases, const Times* times,
                    const uint64_t* exponents, uint64_t* out) {
    uint64_t acc[Count];
    int bits = 0;
    for (int i = 0; i < Count; ++i) {
        acc[i] = mod.one;
        bits = std::max(bits, Montgomery::bitLength(exponents[i]));
    }
    for (int bit = bits - 1; bit >= 0; --bit) {
        for (int i = 0; i < Count; ++i) {
            const uint64_t square = mod.square(acc[i]);
            const uint64_t product = times[i] == Times::Double  ? Montgomery::twice(square, mod.p)
                                     : times[i] == Times::Halve ? Montgomery::halve(square, mod.p)
                                                                : mod.mul(square, bases[i]);
            const uint64_t keep = 0 - ((exponents[i] >> bit) & 1);
            acc[i] = square ^ ((square ^ product) & keep);
        }
    }
    for (int i = 0; i < Count; ++i) out[i] = acc[i];
}


struct ExponentClass {
    bool solvable = true;
    uint32_t n0 = 0;  // every solution n has n = n0 (mod e)
    uint32_t e = 1;
};

// The odd primes q of d beyond 3, each taken once when q divides p - 1 and
// q is at most the run's bound (2 and 3 are taken up to 2^4 and 3^2).
inline constexpr uint32_t LargestPiecePrime = 97;
inline constexpr uint32_t PiecePrimeCount = [] {
    uint32_t count = 0;
    for (uint32_t q = 5; q <= LargestPiecePrime; q += 2) {
        bool prime = true;
        for (uint32_t f = 3; f * f <= q; f += 2) prime = prime && q % f != 0;
        count += prime;
    }
    return count;
}();
inline constexpr auto PiecePrimes = [] {
    std::array<uint32_t, PiecePrimeCount> primes{};
    uint32_t count = 0;
    for (uint32_t q = 5; q <= LargestPiecePrime; q += 2) {
        bool prime = true;
        for (uint32_t f = 3; f * f <= q; f += 2) prime = prime && q % f != 0;
        if (prime) primes[count++] = q;
    }
    return primes;
}();
// The largest piece: 2^4, or the largest prime.
inline constexpr uint32_t LongestPiece = LargestPiecePrime > 16 ? LargestPiecePrime : 16;
// d stays below 2^26, so the class joined with the survivors' stride (48 at
// most) keeps a stride below 2^32, and d holds eight distinct primes at most.
inline constexpr uint64_t PieceProductLimit = uint64_t{1} << 26;
inline constexpr uint32_t MostPieces = 8;

// The prime powers q^k of d (q from 2, 3 and PiecePrimes in that order) and
// their cofactors d/q^k.
struct ClassPieces {
    uint32_t d = 1;
    uint32_t count = 0;
    uint32_t piece[MostPieces] = {};
    uint32_t cofactor[MostPieces] = {};
};
// The largest prime piece that pays for a search over N values of n: a piece
// q costs a walk of about q/2 products and powers for the primes with q
// dividing p - 1, and saves a share of a search that grows as sqrt(N).
// sqrt(N)/10 (at least 13): 3.2^n-1 with 900,001 values of n near 10^12
// searched 1.33 times faster with the primes to 97 than to 13 (and no faster
// with them to 199 or 313), with 30,000 values 1.09 times slower (1.05 with
// them to 31); bench/fixedk_search WholePrimes.
uint32_t largestPieceFor(uint32_t N);

// The pieces of p: d is the greatest divisor of p - 1 made of 2^4, 3^2 and
// the primes of PiecePrimes up to largest that stays below PieceProductLimit,
// the smaller primes first (d >= 2 for odd p).
ClassPieces piecesOfPrime(uint64_t p, uint32_t largest = LargestPiecePrime);
inline uint32_t smoothPart(uint64_t p, uint32_t largest = LargestPiecePrime) {
    return piecesOfPrime(p, largest).d;
}
ClassPieces piecesOf(uint32_t d);  // d from smoothPart

// Joins one piece's condition to `out`, from the powers by its cofactor f of
// u, x and w (uf, xf, wf): false when no n solves it.  The pieces of d in
// their order, joined one after another into ExponentClass{}, give
// exponentClass.
bool joinPiece(const Montgomery::Modulus& mod, uint64_t uf, uint64_t xf, uint64_t wf, uint32_t piece,
               ExponentClass& out);

// The class of n from u = b^h, x = c^h and w = t^h (Montgomery form, u and x
// invertible) for the d of smoothPart.  For a prime p it holds every
// solution; for a composite modulus (which the prime generator never hands
// out) it may hold fewer, never a wrong one, as every position the search
// finds is checked by an exact equality.
ExponentClass exponentClass(const Montgomery::Modulus& mod, uint64_t u, uint64_t x, uint64_t w, uint32_t d);

// The positions i = offset (mod g) that also have i = a (mod e), as one class
// offset' (mod lcm(g, e)); false when the two classes share no position.
bool joinClasses(uint32_t offset, uint32_t g, uint32_t a, uint32_t e, uint32_t& joinedOffset,
                 uint32_t& joinedStride);

}  // namespace FixedK
