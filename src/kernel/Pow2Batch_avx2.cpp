// 2^-e mod p on AVX2.
//
// Moduli below 2^32: four 32-bit Montgomery lanes per register (one 32x32->64
// product per lane and step), eight registers in lockstep; signs and
// parities become masks.
//
// Moduli below 2^50, with fused multiply-add: four double-precision lanes
// per register, four registers in lockstep (a group is two such blocks).
// Residues are held as exact doubles (ExactDoubles_avx2.h).  Halving is x/2, plus p/2 when x/2 is not whole.  No Montgomery form and no
// set-up division: 2^-1 is (p + 1)/2.
#pragma GCC target("fma")

#include <immintrin.h>

#include "kernel/ExactDoubles_avx2.h"
#include "kernel/Pow2Batch.h"

namespace Pow2Batch {

namespace {

using ExactDoubles::toDouble;
using ExactDoubles::toInteger;

struct Lane {
    __m256d p, inv, halfP, x;
};

inline __m256d square(const Lane& l) { return ExactDoubles::mulMod(l.x, l.x, l.p, l.inv); }

inline __m256d halve(const Lane& l) {
    __m256d h = _mm256_mul_pd(l.x, _mm256_set1_pd(0.5));
    __m256d odd = _mm256_cmp_pd(h, _mm256_floor_pd(h), _CMP_NEQ_OQ);
    return _mm256_add_pd(h, _mm256_and_pd(odd, l.halfP));
}

constexpr int Registers = 4;

void doubleBlock(const uint64_t* p, uint64_t* out, uint32_t e) {
    Lane lane[Registers];
    for (int j = 0; j < Registers; ++j) {
        lane[j].p = toDouble(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * j)));
        lane[j].inv = _mm256_div_pd(_mm256_set1_pd(1.0), lane[j].p);
        lane[j].halfP = _mm256_mul_pd(lane[j].p, _mm256_set1_pd(0.5));
        lane[j].x = _mm256_add_pd(lane[j].halfP, _mm256_set1_pd(0.5));  // (p + 1)/2
    }
    for (int bit = 30 - __builtin_clz(e); bit >= 0; --bit) {
        for (int j = 0; j < Registers; ++j) lane[j].x = square(lane[j]);
        if ((e >> bit) & 1)
            for (int j = 0; j < Registers; ++j) lane[j].x = halve(lane[j]);
    }
    for (int j = 0; j < Registers; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), toInteger(lane[j].x));
}

constexpr int NarrowRegisters = Group / 4;

inline __m256i addIfNegative(__m256i d, __m256i p) {
    __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), d);
    return _mm256_add_epi64(d, _mm256_and_si256(negative, p));
}
// x*x*2^-32 mod p, the subtractive reduction on the low 32 bits of each lane.
inline __m256i squareNarrow(__m256i x, __m256i p, __m256i inv) {
    __m256i t = _mm256_mul_epu32(x, x);
    __m256i m = _mm256_mul_epu32(t, inv);
    __m256i mp = _mm256_mul_epu32(m, p);
    return addIfNegative(_mm256_sub_epi64(_mm256_srli_epi64(t, 32), _mm256_srli_epi64(mp, 32)), p);
}
inline __m256i halveNarrow(__m256i x, __m256i p, __m256i one) {
    __m256i odd = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(x, one));
    return _mm256_srli_epi64(_mm256_add_epi64(x, _mm256_and_si256(odd, p)), 1);
}
inline __m256i leaveNarrow(__m256i x, __m256i p, __m256i inv) {
    __m256i m = _mm256_mul_epu32(x, inv);
    __m256i d = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_srli_epi64(_mm256_mul_epu32(m, p), 32));
    return addIfNegative(d, p);
}

}  // namespace

void narrowAvx2(const uint64_t* p, uint64_t* out, uint32_t e) {
    const NarrowLanes set(p, e);
    __m256i P[NarrowRegisters], I[NarrowRegisters], X[NarrowRegisters];
    for (int j = 0; j < NarrowRegisters; ++j) {
        P[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * j));
        I[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.inv + 4 * j));
        X[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(set.x + 4 * j));
    }
    const __m256i one = _mm256_set1_epi64x(1);
    for (uint32_t mask = set.restMask; mask != 0; mask >>= 1) {
        for (int j = 0; j < NarrowRegisters; ++j) X[j] = squareNarrow(X[j], P[j], I[j]);
        if (e & mask)
            for (int j = 0; j < NarrowRegisters; ++j) X[j] = halveNarrow(X[j], P[j], one);
    }
    for (int j = 0; j < NarrowRegisters; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), leaveNarrow(X[j], P[j], I[j]));
}

void wideAvx2(const uint64_t* p, uint64_t* out, uint32_t e) {
    doubleBlock(p, out, e);
    doubleBlock(p + 4 * Registers, out + 4 * Registers, e);
}

void avx2(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    inBlocks(p, out, count, e, DoubleLaneLimit, narrowAvx2, wideAvx2);
}

}  // namespace Pow2Batch
