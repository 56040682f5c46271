// Residues held as exact doubles in four AVX2 lanes, shared by the AVX2
// kernels (files compiled for AVX2 with fused multiply-add only).
//
// A product a*b splits exactly into h + l (h rounded, l = fma(a, b, -h)); the
// quotient estimate q = round(h/p) is off by less than one while
// a*b/p < 2^50, and h - q*p (one fma, exact because the result is a small
// integer) plus l is a*b - q*p exactly, in (-p, p).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace ExactDoubles {

// Integers below 2^52 to and from doubles through the bits of 2^52.
inline __m256d toDouble(__m256i v) {
    const __m256d magic = _mm256_set1_pd(0x1p52);
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, _mm256_castpd_si256(magic))), magic);
}
inline __m256i toInteger(__m256d v) {
    const __m256d magic = _mm256_set1_pd(0x1p52);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, magic)), _mm256_castpd_si256(magic));
}

// a*b mod p in [0, p), inv = 1/p.
inline __m256d mulMod(__m256d a, __m256d b, __m256d p, __m256d inv) {
    __m256d h = _mm256_mul_pd(a, b);
    __m256d l = _mm256_fmsub_pd(a, b, h);
    __m256d q = _mm256_round_pd(_mm256_mul_pd(h, inv), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_add_pd(_mm256_fnmadd_pd(q, p, h), l);
    __m256d negative = _mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ);
    return _mm256_add_pd(r, _mm256_and_pd(negative, p));
}

// a*b - q*p in (-p, p), not reduced, for signed a and b too while
// |a*b/p| < 2^50: a further product takes it as it is.  It is never -0 (the
// low part l of a product is +0 when it is zero), so its sign bit says
// whether it lies below 0.
inline __m256d mulModUnreduced(__m256d a, __m256d b, __m256d p, __m256d inv) {
    const __m256d h = _mm256_mul_pd(a, b);
    const __m256d l = _mm256_fmsub_pd(a, b, h);
    const __m256d q = _mm256_round_pd(_mm256_mul_pd(h, inv), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm256_add_pd(_mm256_fnmadd_pd(q, p, h), l);
}

// y*s - q*p in (-p, p) as above for a fixed factor s, with ratio = s/p
// rounded: the quotient comes from y*ratio beside the product, not after it
// (off by less than 1/4 more while |y*s/p| < 2^50).
inline __m256d mulByUnreduced(__m256d y, __m256d s, __m256d ratio, __m256d p) {
    const __m256d h = _mm256_mul_pd(y, s);
    const __m256d l = _mm256_fmsub_pd(y, s, h);
    const __m256d q = _mm256_round_pd(_mm256_mul_pd(y, ratio), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    return _mm256_add_pd(_mm256_fnmadd_pd(q, p, h), l);
}

// A fixed factor s below p in lanes, with s/p and p, for mulByUnreduced.
struct FixedFactor {
    __m256d s, ratio, p;
    FixedFactor(uint64_t factor, uint64_t modulus)
        : s(_mm256_set1_pd(static_cast<double>(factor))),
          ratio(_mm256_set1_pd(static_cast<double>(factor) / static_cast<double>(modulus))),
          p(_mm256_set1_pd(static_cast<double>(modulus))) {}
};
inline __m256d mulByUnreduced(__m256d y, const FixedFactor& f) { return mulByUnreduced(y, f.s, f.ratio, f.p); }

// An unreduced r in (-p, p) into [0, p): p added where the sign bit is set.
inline __m256d reduced(__m256d r, __m256d p) { return _mm256_blendv_pd(r, _mm256_add_pd(r, p), r); }

}  // namespace ExactDoubles
