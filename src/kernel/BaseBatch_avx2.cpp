// The many-modulus residues on AVX2 with fused multiply-add: four
// double-precision lanes per register, four registers in lockstep, for moduli
// below 2^50.
//
// Residues are held as exact doubles, in plain form (ExactDoubles_avx2.h):
// a product is exact while a*b/p < 2^50, so a factor of a product may be any
// integer below 2^50, and no lane needs a set-up beyond 1/p.
#pragma GCC target("fma")

#include <immintrin.h>

#include "kernel/BaseBatchSteps.h"
#include "kernel/ExactDoubles_avx2.h"

namespace BaseBatch {

namespace {

using ExactDoubles::toDouble;
using ExactDoubles::toInteger;

struct Doubles {
    static constexpr int Lanes = 4;
    static constexpr int Registers = 4;
    static constexpr uint64_t Limit = uint64_t{1} << 50;
    static constexpr bool Montgomery = false;
    using V = __m256d;

    struct Mod {
        __m256d p, inv;
        __m256i exponent;
    };

    static Mod modulus(const uint64_t* p, bool = true) {
        Mod m;
        const __m256i pi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        m.p = toDouble(pi);
        m.inv = _mm256_div_pd(_mm256_set1_pd(1.0), m.p);
        m.exponent = _mm256_sub_epi64(pi, _mm256_set1_epi64x(2));
        return m;
    }

    static __m256d mul(__m256d a, __m256d b, const Mod& m) { return ExactDoubles::mulMod(a, b, m.p, m.inv); }
    static __m256d square(__m256d a, const Mod& m) { return mul(a, a, m); }

    static __m256d load(const uint64_t* x, const Mod&) {
        return toDouble(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)));
    }
    static void store(uint64_t* out, __m256d x, const Mod&) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), toInteger(x));
    }
    static __m256d one(const Mod&) { return _mm256_set1_pd(1.0); }
    // c mod p for c < 2^32: the floored quotient is off by at most one.
    static __m256d constant(uint64_t c, const Mod& m) {
        const __m256d v = _mm256_set1_pd(static_cast<double>(c));
        __m256d r = _mm256_fnmadd_pd(_mm256_floor_pd(_mm256_mul_pd(v, m.inv)), m.p, v);
        r = _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), m.p));
        return _mm256_sub_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, m.p, _CMP_GE_OQ), m.p));
    }

    static __m256d bitSet(const Mod& m, int bit) {
        const __m256i b = _mm256_set1_epi64x(int64_t{1} << bit);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(m.exponent, b), b));
    }
    static __m256d select(const Mod& m, int bit, __m256d v0, __m256d v1, __m256d v2, __m256d v3) {
        const __m256d low = bitSet(m, bit), high = bitSet(m, bit + 1);
        return _mm256_blendv_pd(_mm256_blendv_pd(v0, v1, low), _mm256_blendv_pd(v2, v3, low), high);
    }
    static __m256d keepIfEqual(__m256d v, __m256d a, __m256d b) {
        return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ), v);
    }

    static __m256d factor(uint64_t f) { return _mm256_set1_pd(static_cast<double>(f)); }
    static const std::vector<uint64_t>& factorsOf(const Factors& f) { return f.below50; }
};

}  // namespace

const Routines avx2 = Steps<Doubles>::routines;

}  // namespace BaseBatch
