// Portable lane kernels of 2^-n: the same lockstep Montgomery loops as the
// SIMD files, written on scalars so that they run everywhere and serve as the
// reference for the others.
#include "kernel/ResidueLanes.h"

#include "kernel/ResidueArith.h"
#include "kernel/ResidueBlock.h"

namespace ResidueLanes {

using ResidueArith::splitExponent;

// Needs n >= 1 and odd p[i] below 2^32, so that x*x fits 64 bits. Each x[i] holds 2^(32-e) mod
// p[i], e being the prefix of n consumed so far: a squaring doubles e, a halving adds one.
void invPow2NarrowPortable(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    constexpr int W = ResidueBlock::Width;
    uint64_t x[W];
    uint32_t inv[W];
    // The cap of 32 keeps the start shift from going negative. For n = 101 the prefix 25 gives
    // 2^7, then e runs 25, 50, 101.
    const ResidueArith::ExponentSplit split = splitExponent(n, 32);
    for (int i = 0; i < count; ++i) {
        inv[i] = ResidueArith::inverse2_32(static_cast<uint32_t>(p[i]));
        x[i] = startValue(32, split.start, p[i]);
    }
    for (uint32_t mask = split.restMask; mask != 0; mask >>= 1) {
        for (int i = 0; i < count; ++i) {
            // Subtractive reduction: the low halves of t and m*p cancel.
            uint64_t t = x[i] * x[i];
            uint32_t m = static_cast<uint32_t>(t) * inv[i];
            // Both high halves are below p, so the signed difference lies strictly between -p and
            // p and one addition suffices.
            int64_t d = static_cast<int64_t>(t >> 32) -
                        static_cast<int64_t>((static_cast<uint64_t>(m) * p[i]) >> 32);
            x[i] = static_cast<uint64_t>(d < 0 ? d + static_cast<int64_t>(p[i]) : d);
        }
        if (n & mask) {
            for (int i = 0; i < count; ++i) x[i] = ResidueArith::halve(x[i], p[i]);
        }
    }
    // Leaving Montgomery form: x has no high half, so the result is -s mod p, with 0 kept as 0,
    // not p.
    for (int i = 0; i < count; ++i) {
        uint32_t m = static_cast<uint32_t>(x[i]) * inv[i];
        uint64_t s = (static_cast<uint64_t>(m) * p[i]) >> 32;
        r[i] = s == 0 ? 0 : p[i] - s;
    }
}

void invPow2WidePortable(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    constexpr int W = ResidueBlock::Width;
    uint64_t x[W];
    uint64_t inv[W];
    const ResidueArith::ExponentSplit split = splitExponent(n, 63);
    for (int i = 0; i < count; ++i) {
        inv[i] = ResidueArith::inverse2_64(p[i]);
        x[i] = startValue(64, split.start, p[i]);
    }
    using ResidueArith::u128;
    for (uint32_t mask = split.restMask; mask != 0; mask >>= 1) {
        for (int i = 0; i < count; ++i) {
            u128 t = static_cast<u128>(x[i]) * x[i];
            uint64_t q = static_cast<uint64_t>(t) * inv[i];
            uint64_t h = static_cast<uint64_t>(t >> 64);
            uint64_t s = static_cast<uint64_t>((static_cast<u128>(q) * p[i]) >> 64);
            // A 64-bit difference has no spare sign bit, so the halves are compared first; adding
            // p undoes the wrap.
            x[i] = h >= s ? h - s : h - s + p[i];
        }
        if (n & mask) {
            // With p below 2^63 the sum x + p inside the halving cannot overflow.
            for (int i = 0; i < count; ++i) x[i] = ResidueArith::halve(x[i], p[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        uint64_t q = x[i] * inv[i];
        uint64_t s = static_cast<uint64_t>((static_cast<u128>(q) * p[i]) >> 64);
        r[i] = s == 0 ? 0 : p[i] - s;
    }
}

}  // namespace ResidueLanes
