// 2^-e mod p for moduli below 2^32 on AVX-512: eight 32-bit Montgomery lanes
// per register (one 32x32->64 product per lane and step), four registers in
// lockstep so that the multiplier's latency hides behind independent work.
// Larger moduli of this path go to the AVX2 double lanes.
// GCC 12 reports the deliberately undefined pass-through operand inside the
// AVX-512 intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/Pow2Batch.h"

namespace Pow2Batch {
namespace {

constexpr int Registers = Group / 8;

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
    __m512i d = _mm512_sub_epi64(_mm512_setzero_si512(), _mm512_srli_epi64(_mm512_mul_epu32(m, p), 32));
    return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
}

}  // namespace

void narrowAvx512(const uint64_t* p, uint64_t* out, uint32_t e) {
    const NarrowLanes set(p, e);
    __m512i P[Registers], I[Registers], X[Registers];
    for (int j = 0; j < Registers; ++j) {
        P[j] = _mm512_loadu_si512(p + 8 * j);
        I[j] = _mm512_load_si512(set.inv + 8 * j);
        X[j] = _mm512_load_si512(set.x + 8 * j);
    }
    const __m512i one = _mm512_set1_epi64(1);
    for (uint32_t mask = set.restMask; mask != 0; mask >>= 1) {
        for (int j = 0; j < Registers; ++j) X[j] = square(X[j], P[j], I[j]);
        if (e & mask)
            for (int j = 0; j < Registers; ++j) X[j] = halve(X[j], P[j], one);
    }
    for (int j = 0; j < Registers; ++j) _mm512_storeu_si512(out + 8 * j, leave(X[j], P[j], I[j]));
}

void avx512(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    inBlocks(p, out, count, e, DoubleLaneLimit, narrowAvx512, wideAvx2);
}

}  // namespace Pow2Batch
