// The power-residue class of the exponent: for a prime p, d the part of p - 1
// made of 2^4, 3^2, 5, 7, 11 and 13 and h = (p - 1)/d, every solution n of
// c*b^n = t (mod p) also solves x*u^n = w with u = b^h, x = c^h, w = t^h, and
// u has an order e dividing d.  So n lies in one class modulo e, found piece
// by piece (one prime power of d at a time, a walk of at most 16 steps each,
// joined by the Chinese remainder theorem), or there is no solution at all.
// A search then visits only the positions of that class: about sqrt(e) times
// fewer steps.
#pragma once

#include <algorithm>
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

// d for p: the greatest divisor of p - 1 that divides 5040*11*13 (d >= 2 for
// odd p).
uint32_t smoothPart(uint64_t p);


// The prime powers q^k of d (q from 2, 3, 5, 7, 11, 13 in that order) and
// their cofactors d/q^k.
struct ClassPieces {
    uint32_t count = 0;
    uint32_t piece[6] = {};
    uint32_t cofactor[6] = {};
};
ClassPieces piecesOf(uint32_t d);  // d from smoothPart

// Joins one piece's condition to `out`, from the powers by its cofactor f of
// u, x and w (uf, xf, wf): false when no n solves it.  The pieces of d in
// their order, joined one after another into ExponentClass{}, give
// exponentClass.
bool joinPiece(const Montgomery::Modulus& mod, uint64_t uf, uint64_t xf, uint64_t wf, uint32_t piece,
               ExponentClass& out);

// The class of n from u = b^h, x = c^h and w = t^h (Montgomery form, u and x
// invertible) for the d of smoothPart.  Exact for any odd modulus: a piece
// whose walk does not come back to its start within its prime power (p not
// prime) adds no condition.
ExponentClass exponentClass(const Montgomery::Modulus& mod, uint64_t u, uint64_t x, uint64_t w, uint32_t d);

// The positions i = offset (mod g) that also have i = a (mod e), as one class
// offset' (mod lcm(g, e)); false when the two classes share no position.
bool joinClasses(uint32_t offset, uint32_t g, uint32_t a, uint32_t e, uint32_t& joinedOffset,
                 uint32_t& joinedStride);

}  // namespace FixedK
