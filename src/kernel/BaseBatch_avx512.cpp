// The many-modulus residues on AVX-512 without IFMA: eight double-precision
// lanes per register, four registers in lockstep, for moduli below 2^50 (the
// arithmetic of the AVX2 lanes, BaseBatch_avx2.cpp, twice as wide and with
// mask registers for the choices).
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/BaseBatchSteps.h"

namespace BaseBatch {

namespace {

struct Doubles {
    static constexpr int Lanes = 8;
    static constexpr int Registers = 4;
    static constexpr uint64_t Limit = uint64_t{1} << 50;
    static constexpr bool Montgomery = false;
    using V = __m512d;

    struct Mod {
        __m512d p, inv;
        __m512i exponent;
    };

    static Mod modulus(const uint64_t* p, bool = true) {
        Mod m;
        const __m512i pi = _mm512_loadu_si512(p);
        m.p = _mm512_cvtepu64_pd(pi);
        m.inv = _mm512_div_pd(_mm512_set1_pd(1.0), m.p);
        m.exponent = _mm512_sub_epi64(pi, _mm512_set1_epi64(2));
        return m;
    }

    static __m512d mul(__m512d a, __m512d b, const Mod& m) {
        __m512d h = _mm512_mul_pd(a, b);
        __m512d l = _mm512_fmsub_pd(a, b, h);
        __m512d q = _mm512_roundscale_pd(_mm512_mul_pd(h, m.inv), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        __m512d r = _mm512_add_pd(_mm512_fnmadd_pd(q, m.p, h), l);
        return _mm512_mask_add_pd(r, _mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_LT_OQ), r, m.p);
    }
    static __m512d square(__m512d a, const Mod& m) { return mul(a, a, m); }

    static __m512d load(const uint64_t* x, const Mod&) { return _mm512_cvtepu64_pd(_mm512_loadu_si512(x)); }
    static void store(uint64_t* out, __m512d x, const Mod&) { _mm512_storeu_si512(out, _mm512_cvtpd_epu64(x)); }
    static __m512d one(const Mod&) { return _mm512_set1_pd(1.0); }
    // c mod p for c < 2^32: the floored quotient is off by at most one.
    static __m512d constant(uint64_t c, const Mod& m) {
        const __m512d v = _mm512_set1_pd(static_cast<double>(c));
        __m512d q = _mm512_roundscale_pd(_mm512_mul_pd(v, m.inv), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        __m512d r = _mm512_fnmadd_pd(q, m.p, v);
        r = _mm512_mask_add_pd(r, _mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_LT_OQ), r, m.p);
        return _mm512_mask_sub_pd(r, _mm512_cmp_pd_mask(r, m.p, _CMP_GE_OQ), r, m.p);
    }

    static __m512d select(const Mod& m, int bit, __m512d v0, __m512d v1, __m512d v2, __m512d v3) {
        const __mmask8 low = _mm512_test_epi64_mask(m.exponent, _mm512_set1_epi64(int64_t{1} << bit));
        const __mmask8 high = _mm512_test_epi64_mask(m.exponent, _mm512_set1_epi64(int64_t{2} << bit));
        return _mm512_mask_blend_pd(high, _mm512_mask_blend_pd(low, v0, v1), _mm512_mask_blend_pd(low, v2, v3));
    }
    static __m512d keepIfEqual(__m512d v, __m512d a, __m512d b) {
        return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ), v);
    }

    static __m512d factor(uint64_t f) { return _mm512_set1_pd(static_cast<double>(f)); }
    static const std::vector<uint64_t>& factorsOf(const Factors& f) { return f.below50; }
};

}  // namespace

const Routines avx512 = Steps<Doubles>::routines;

}  // namespace BaseBatch
