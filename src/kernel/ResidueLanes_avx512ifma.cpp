// 2^-n for primes below 2^52 on the AVX-512 IFMA units: eight 52-bit
// Montgomery lanes per register (R = 2^52; the 52x52-bit products come as a
// low and a high half in one instruction each), four registers in lockstep.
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

// x*x*2^-52 mod p: m = lo(x^2)*p^-1 makes the low 52 bits of x^2 and m*p
// equal, so the result is the difference of the high halves, plus p if it
// went negative.
inline __m512i square(__m512i x, __m512i p, __m512i inv) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i lo = _mm512_madd52lo_epu64(zero, x, x);
    __m512i hi = _mm512_madd52hi_epu64(zero, x, x);
    __m512i m = _mm512_madd52lo_epu64(zero, lo, inv);
    __m512i d = _mm512_sub_epi64(hi, _mm512_madd52hi_epu64(zero, m, p));
    return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
}
inline __m512i halve(__m512i x, __m512i p, __m512i one) {
    __mmask8 odd = _mm512_test_epi64_mask(x, one);
    return _mm512_srli_epi64(_mm512_mask_add_epi64(x, odd, x, p), 1);
}
inline __m512i leave(__m512i x, __m512i p, __m512i inv) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i m = _mm512_madd52lo_epu64(zero, x, inv);
    __m512i d = _mm512_sub_epi64(zero, _mm512_madd52hi_epu64(zero, m, p));
    return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
}
}  // namespace

void invPow2WideIfma(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    alignas(64) uint64_t lp[ResidueBlock::Width], linv[ResidueBlock::Width],
        lx[ResidueBlock::Width];
    const ResidueArith::ExponentSplit split = ResidueArith::splitExponent(n, 52);
    for (int i = 0; i < ResidueBlock::Width; ++i) {
        uint64_t q = i < count ? p[i] : 3;
        lp[i] = q;
        linv[i] = ResidueArith::inverse2_64(q) & ((uint64_t{1} << 52) - 1);
        lx[i] = startValue(52, split.start, q);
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
