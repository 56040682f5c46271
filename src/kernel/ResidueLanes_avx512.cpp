// 2^-n for primes below 2^32 on AVX-512: eight 32-bit Montgomery lanes per
// register (one 32x32->64 product per lane and step), four registers in
// lockstep so that the multiplier's latency is hidden behind independent work.
// GCC 12 reports the deliberately undefined pass-through operand inside the
// AVX-512 intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/ResidueArith.h"
#include "kernel/ResidueBlock.h"
#include "kernel/ResidueLanes.h"

namespace ResidueLanes {
namespace {
constexpr int Regs = ResidueBlock::Width / 8;

// x*x*2^-32 mod p.  A negative difference wraps to a huge unsigned value, so
// the smaller of d and d + p is the one in [0, p).
inline __m512i square(__m512i x, __m512i p, __m512i inv) {
    __m512i t = _mm512_mul_epu32(x, x);
    __m512i m = _mm512_mul_epu32(t, inv);
    __m512i mp = _mm512_mul_epu32(m, p);
    __m512i d = _mm512_sub_epi64(_mm512_srli_epi64(t, 32), _mm512_srli_epi64(mp, 32));
    return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
}
inline __m512i halve(__m512i x, __m512i p, __m512i one) {
    __mmask8 odd = _mm512_test_epi64_mask(x, one);
    return _mm512_srli_epi64(_mm512_mask_add_epi64(x, odd, x, p), 1);
}
inline __m512i leave(__m512i x, __m512i p, __m512i inv) {
    __m512i m = _mm512_mul_epu32(x, inv);
    __m512i d = _mm512_sub_epi64(_mm512_setzero_si512(),
                                 _mm512_srli_epi64(_mm512_mul_epu32(m, p), 32));
    return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
}
}  // namespace

void invPow2NarrowAvx512(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    alignas(64) uint64_t lp[ResidueBlock::Width], linv[ResidueBlock::Width],
        lx[ResidueBlock::Width];
    const ResidueArith::ExponentSplit split = ResidueArith::splitExponent(n, 32);
    for (int i = 0; i < ResidueBlock::Width; ++i) {
        uint64_t q = i < count ? p[i] : 3;  // spare lanes work on 3 and are dropped
        lp[i] = q;
        linv[i] = ResidueArith::inverse2_32(static_cast<uint32_t>(q));
        lx[i] = startValue(32, split.start, q);
    }
    __m512i P[Regs], I[Regs], X[Regs];
    for (int j = 0; j < Regs; ++j) {
        P[j] = _mm512_load_si512(lp + 8 * j);
        I[j] = _mm512_load_si512(linv + 8 * j);
        X[j] = _mm512_load_si512(lx + 8 * j);
    }
    const __m512i one = _mm512_set1_epi64(1);
    for (uint32_t mask = split.restMask; mask != 0; mask >>= 1) {
        for (int j = 0; j < Regs; ++j) X[j] = square(X[j], P[j], I[j]);
        if (n & mask) {
            for (int j = 0; j < Regs; ++j) X[j] = halve(X[j], P[j], one);
        }
    }
    for (int j = 0; j < Regs; ++j) _mm512_store_si512(lx + 8 * j, leave(X[j], P[j], I[j]));
    for (int i = 0; i < count; ++i) r[i] = lx[i];
}

}  // namespace ResidueLanes
