// Each piece of d is a prime power q^k (16, 9, 5, 7, 11 or 13 at most): with
// f = d/q^k, u^f has an order dividing q^k, so walking x^f * (u^f)^i for i
// from 0 until the walk returns to x^f gives both that order and the one i,
// if any, where it meets w^f.  The walks are short; the powers by f are the
// main cost, a few products each.
#include "fixedk/PowerResidue.h"

#include <algorithm>
#include <utility>

#include "fixedk/NumberTheory.h"

namespace FixedK {
namespace {

constexpr uint32_t PieceCount = 6;

// x^-1 mod m for x coprime to m (m small), by the extended Euclid algorithm.
uint32_t inverseModSmall(uint32_t x, uint32_t m) {
    int64_t a = x % m, b = m, s = 1, t = 0;
    while (b != 0) {
        const int64_t q = a / b;
        a -= q * b;
        s -= q * t;
        std::swap(a, b);
        std::swap(s, t);
    }
    s %= static_cast<int64_t>(m);
    return static_cast<uint32_t>(s < 0 ? s + m : s);
}

}  // namespace

uint32_t smoothPart(uint64_t p) {
    // Constant divisors: the compiler turns each test into a product.
    const uint64_t q = p - 1;
    uint32_t d = uint32_t{1} << std::min(__builtin_ctzll(q), 4);
    d *= q % 9 == 0 ? 9 : q % 3 == 0 ? 3 : 1;
    if (q % 5 == 0) d *= 5;
    if (q % 7 == 0) d *= 7;
    if (q % 11 == 0) d *= 11;
    if (q % 13 == 0) d *= 13;
    return d;
}

ClassPieces piecesOf(uint32_t d) {
    // Constant divisors, as in smoothPart: d holds 2^4, 3^2 and the others
    // once at most.
    const uint32_t pieces[PieceCount] = {uint32_t{1} << std::min(__builtin_ctz(d), 4),
                                         d % 9 == 0 ? 9u : d % 3 == 0 ? 3u : 1u,
                                         d % 5 == 0 ? 5u : 1u,
                                         d % 7 == 0 ? 7u : 1u,
                                         d % 11 == 0 ? 11u : 1u,
                                         d % 13 == 0 ? 13u : 1u};
    ClassPieces out;
    for (uint32_t i = 0; i < PieceCount; ++i) {
        if (pieces[i] == 1) continue;
        out.piece[out.count] = pieces[i];
        out.cofactor[out.count] = d / pieces[i];
        ++out.count;
    }
    return out;
}

bool joinPiece(const Montgomery::Modulus& mod, uint64_t uq, uint64_t xq, uint64_t wq, uint32_t piece,
               ExponentClass& out) {
    uint64_t y = xq;
    uint32_t order = 0, found = piece;
    do {
        if (y == wq && found == piece) found = order;
        y = mod.mul(y, uq);
        ++order;
    } while (y != xq && order < piece);
    if (y != xq) return true;  // not a group of order dividing piece: no condition
    if (found == piece) return false;
    // n = out.n0 (mod out.e) and n = found (mod order), coprime moduli.
    const uint32_t k = static_cast<uint32_t>(
        (uint64_t{(found + order - out.n0 % order) % order} * inverseModSmall(out.e, order)) % order);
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
