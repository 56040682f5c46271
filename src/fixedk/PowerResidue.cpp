// Each piece of d is a prime power q^k (16, 9, 5 or 7 at most): with
// f = d/q^k, u^f has an order dividing q^k, so walking x^f * (u^f)^i for i
// from 0 until the walk returns to x^f gives both that order and the one i,
// if any, where it meets w^f.  The walks are short; the powers by f are the
// main cost, a few products each.
#include "fixedk/PowerResidue.h"

#include <utility>

#include "fixedk/NumberTheory.h"

namespace FixedK {
namespace {

constexpr uint32_t PieceCount = 4;
constexpr uint32_t PiecePrimes[PieceCount] = {2, 3, 5, 7};
constexpr uint32_t PieceLimits[PieceCount] = {16, 9, 5, 7};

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
    const uint64_t q = p - 1;
    uint32_t d = 1;
    for (uint32_t i = 0; i < PieceCount; ++i) {
        uint32_t power = PiecePrimes[i];
        while (power <= PieceLimits[i] && q % power == 0) {
            d *= PiecePrimes[i];
            power *= PiecePrimes[i];
        }
    }
    return d;
}

ExponentClass exponentClass(const Montgomery::Modulus& mod, uint64_t u, uint64_t x, uint64_t w, uint32_t d) {
    ExponentClass out;
    for (uint32_t i = 0; i < PieceCount; ++i) {
        uint32_t piece = 1;
        while (d % (piece * PiecePrimes[i]) == 0) piece *= PiecePrimes[i];
        if (piece == 1) continue;
        const uint32_t f = d / piece;
        const uint64_t uq = mod.pow(u, f), xq = mod.pow(x, f);
        const uint64_t wq = w == mod.one ? w : mod.pow(w, f);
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
