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
constexpr uint32_t PiecePrimes[PieceCount] = {2, 3, 5, 7, 11, 13};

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

ExponentClass exponentClass(const Montgomery::Modulus& mod, uint64_t u, uint64_t x, uint64_t w, uint32_t d) {
    ExponentClass out;
    for (uint32_t i = 0; i < PieceCount; ++i) {
        uint32_t piece = 1;
        while (d % (piece * PiecePrimes[i]) == 0) piece *= PiecePrimes[i];
        if (piece == 1) continue;
        const uint32_t f = d / piece;
        const uint64_t bases[3] = {u, x, w}, exponents[3] = {f, f, f};
        const Times times[3] = {Times::Product, Times::Product, Times::Product};
        uint64_t powers[3];
        if (w == mod.one) {
            powersTogether<2>(mod, bases, times, exponents, powers);
            powers[2] = w;
        } else {
            powersTogether<3>(mod, bases, times, exponents, powers);
        }
        const uint64_t uq = powers[0], xq = powers[1], wq = powers[2];
        uint64_t y = xq;
        uint32_t order = 0, found = piece;
        do {
            if (y == wq && found == piece) found = order;
            y = mod.mul(y, uq);
            ++order;
        } while (y != xq && order < piece);
        if (y != xq) continue;  // not a group of order dividing piece: no condition
        if (found == piece) {
            out.solvable = false;
            return out;
        }
        // n = out.n0 (mod out.e) and n = found (mod order), coprime moduli.
        const uint32_t k = static_cast<uint32_t>(
            (uint64_t{(found + order - out.n0 % order) % order} * inverseModSmall(out.e, order)) % order);
        out.n0 += k * out.e;
        out.e *= order;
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
