// Each piece of d is a prime power q^k (2^4, 3^2 or a prime at most): with
// f = d/q^k, u^f has an order dividing q^k.  For 2^k and 3^k, walking
// x^f * (u^f)^i for i from 0 until the walk returns to x^f gives both that
// order and the one i, if any, where it meets w^f.  For a prime q the order
// is 1 or q, and then w^f lies on the walk, which stops where it meets it
// (q/2 steps on the average).  The powers by f and these walks are the
// class's cost.
#include "fixedk/PowerResidue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "fixedk/NumberTheory.h"

namespace FixedK {
namespace {

// x^-1 mod m for x coprime to m (m below 2^31), by the extended Euclid
// algorithm in 32-bit steps (their divisions are the quick ones).
uint32_t inverseModSmall(uint32_t x, uint32_t m) {
    int32_t a = static_cast<int32_t>(x % m), b = static_cast<int32_t>(m), s = 1, t = 0;
    while (b != 0) {
        const int32_t q = a / b;
        a -= q * b;
        s -= q * t;
        std::swap(a, b);
        std::swap(s, t);
    }
    s %= static_cast<int32_t>(m);
    return static_cast<uint32_t>(s < 0 ? s + static_cast<int32_t>(m) : s);
}


// Calls take(q, q divides value) for every q of PiecePrimes in order, each
// test by a constant divisor (the compiler turns it into a product).
template <typename Value, typename Take, size_t... I>
inline void eachPiecePrime(Value value, Take take, std::index_sequence<I...>) {
    (take(PiecePrimes[I], value % PiecePrimes[I] == 0), ...);
}

// The pieces of d's 2 and 3 parts (at most 2^4 and 3^2, from the factors of
// value) and of each prime of PiecePrimes up to largest that divides value,
// while d stays below PieceProductLimit.
template <typename Value>
ClassPieces piecesOfValue(Value value, uint32_t largest) {
    ClassPieces out;
    uint64_t d = 1;
    const auto add = [&](uint32_t piece) {
        if (d * piece >= PieceProductLimit) return;
        d *= piece;
        out.piece[out.count++] = piece;
    };
    const uint32_t two = uint32_t{1} << std::min(__builtin_ctzll(value), 4);
    if (two > 1) add(two);
    const uint32_t three = value % 9 == 0 ? 9u : value % 3 == 0 ? 3u : 1u;
    if (three > 1) add(three);
    eachPiecePrime(value, [&](uint32_t q, bool divides) { if (divides && q <= largest) add(q); },
                   std::make_index_sequence<PiecePrimeCount>{});
    out.d = static_cast<uint32_t>(d);
    for (uint32_t i = 0; i < out.count; ++i) out.cofactor[i] = out.d / out.piece[i];
    return out;
}

}  // namespace

uint32_t largestPieceFor(uint32_t N) {
    return std::clamp(static_cast<uint32_t>(std::sqrt(static_cast<double>(N)) / 10), 13u, LargestPiecePrime);
}

ClassPieces piecesOfPrime(uint64_t p, uint32_t largest) { return piecesOfValue(p - 1, largest); }

ClassPieces piecesOf(uint32_t d) { return piecesOfValue(d, LargestPiecePrime); }

bool joinPiece(const Montgomery::Modulus& mod, uint64_t uq, uint64_t xq, uint64_t wq, uint32_t piece,
               ExponentClass& out) {
    uint32_t order = 0, found = piece;
    if (piece % 2 != 0 && piece % 3 != 0) {
        // A prime piece: u^f is 1 or of order piece, and then x^f and w^f
        // lie in the group it makes (for a prime p), so the walk stops where
        // it meets w^f.
        if (uq == mod.one) return xq == wq;
        uint64_t y = xq;
        for (found = 0; found < piece && y != wq; ++found) y = mod.mul(y, uq);
        if (found == piece) return true;  // p is not prime: no condition
        order = piece;
    } else {
        // 2^k and 3^k: the walk comes back to x^f after the order of u^f.
        uint64_t y = xq;
        do {
            if (y == wq && found == piece) found = order;
            y = mod.mul(y, uq);
            ++order;
        } while (y != xq && order < piece);
        if (y != xq) return true;  // not a group of order dividing piece: no condition
        if (found == piece) return false;
    }
    // n = out.n0 (mod out.e) and n = found (mod order), coprime moduli: the
    // k < order with n0 + k*e = found (mod order), counted up by additions
    // (order is small; an inverse by Euclid costs several divisions).
    if (out.e == 1) {
        out.n0 = found;
        out.e = order;
        return true;
    }
    const uint32_t step = out.e % order;
    uint32_t r = out.n0 % order, k = 0;
    while (r != found) {
        r += step;
        if (r >= order) r -= order;
        ++k;
    }
    out.n0 += k * out.e;
    out.e *= order;
    return true;
}

ExponentClass exponentClass(const Montgomery::Modulus& mod, uint64_t u, uint64_t x, uint64_t w, uint32_t d) {
    ExponentClass out;
    const ClassPieces pieces = piecesOf(d);
    for (uint32_t i = 0; i < pieces.count; ++i) {
        const uint64_t f = pieces.cofactor[i];
        const uint64_t bases[3] = {u, x, w}, exponents[3] = {f, f, f};
        const Times times[3] = {Times::Product, Times::Product, Times::Product};
        uint64_t powers[3];
        if (w == mod.one) {
            powersTogether<2>(mod, bases, times, exponents, powers);
            powers[2] = w;
        } else {
            powersTogether<3>(mod, bases, times, exponents, powers);
        }
        if (!joinPiece(mod, powers[0], powers[1], powers[2], pieces.piece[i], out)) {
            out.solvable = false;
            return out;
        }
    }
    return out;
}

bool joinClasses(uint32_t offset, uint32_t g, uint32_t a, uint32_t e, uint32_t& joinedOffset,
                 uint32_t& joinedStride) {
    if (g == 1) {  // the common case: no stride of the survivors
        joinedOffset = a;
        joinedStride = e;
        return true;
    }
    const auto common = static_cast<uint32_t>(Gcd32(static_cast<int32_t>(g), static_cast<int32_t>(e)));
    if ((offset % common) != (a % common)) return false;
    // offset + g*k = a (mod e): k = (a - offset)/common * (g/common)^-1 (mod e/common).
    const uint32_t eReduced = e / common;
    const uint64_t difference = ((a % e) + e - offset % e) % e / common;
    const uint64_t k = difference * inverseModSmall((g / common) % eReduced, eReduced) % eReduced;
    joinedStride = g * eReduced;
    joinedOffset = static_cast<uint32_t>((offset + uint64_t{g} * k) % joinedStride);
    return true;
}

}  // namespace FixedK
