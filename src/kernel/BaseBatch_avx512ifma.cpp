// The many-modulus residues on the AVX-512 IFMA units: eight 52-bit
// Montgomery lanes per register (R = 2^52), four registers in lockstep, for
// moduli below 2^52.
//
// A product is the subtractive reduction: with m = lo(a*b)*p^-1 mod 2^52 the
// low halves of a*b and m*p agree, so a*b*R^-1 is the difference of the high
// halves, in (-p, p), folded into [0, p) by one unsigned minimum.  The set-up
// of a lane (R mod p, R^2 mod p, c mod p) takes plain products, whose
// quotient a double-precision estimate finds to within two; the table
// route's inverse goes straight into Montgomery form without R^2.
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/BaseBatchSteps.h"

namespace BaseBatch {

namespace {

inline __m512i low52(__m512i a, __m512i b) { return _mm512_madd52lo_epu64(_mm512_setzero_si512(), a, b); }
inline __m512i high52(__m512i a, __m512i b) { return _mm512_madd52hi_epu64(_mm512_setzero_si512(), a, b); }

// d in (-p, p) (as a 64-bit two's complement) into [0, p).
inline __m512i fold(__m512i d, __m512i p) { return _mm512_min_epu64(d, _mm512_add_epi64(d, p)); }
// d in [0, 2p) into [0, p).
inline __m512i lower(__m512i d, __m512i p) { return _mm512_min_epu64(d, _mm512_sub_epi64(d, p)); }

struct Ifma {
    static constexpr int Lanes = 8;
    static constexpr int Registers = 4;
    static constexpr uint64_t Limit = uint64_t{1} << 52;
    static constexpr bool Montgomery = true;
    using V = __m512i;

    struct Mod {
        __m512i p, inv, exponent, one, r2;
        __m512d pd, invd;
    };

    // v mod p for v < 2^52 given as a double: the truncated quotient is off
    // by at most one either way.
    static __m512i reduceSmall(__m512i v, __m512d vd, const Mod& m) {
        __m512i q = _mm512_cvttpd_epu64(_mm512_mul_pd(vd, m.invd));
        __m512i r = _mm512_sub_epi64(v, _mm512_mullo_epi64(q, m.p));
        __mmask8 negative = _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512());
        return lower(_mm512_mask_add_epi64(r, negative, r, m.p), m.p);
    }

    // a*b mod p for a, b < p: the double-precision quotient is within two of
    // the true one, so the remainder it leaves lies in [-2p, 3p).
    static __m512i mulPlain(__m512i a, __m512i b, const Mod& m) {
        const __m512i hi = high52(a, b), lo = low52(a, b);
        __m512d qd = _mm512_mul_pd(_mm512_mul_pd(_mm512_cvtepu64_pd(a), _mm512_cvtepu64_pd(b)), m.invd);
        __m512i q = _mm512_min_epu64(_mm512_cvttpd_epu64(qd), _mm512_set1_epi64(static_cast<int64_t>(Limit - 1)));
        __m512i r = _mm512_add_epi64(_mm512_slli_epi64(_mm512_sub_epi64(hi, high52(q, m.p)), 52),
                                     _mm512_sub_epi64(lo, low52(q, m.p)));
        r = _mm512_add_epi64(r, _mm512_add_epi64(m.p, m.p));
        for (int i = 0; i < 4; ++i) r = lower(r, m.p);
        return r;
    }

    // p^-1 mod 2^52: (3p) xor 2 is right to 5 bits, four Newton steps to 80
    // (the products read only the low 52 bits of their operands).
    static __m512i inverse52(__m512i p) {
        const __m512i two = _mm512_set1_epi64(2);
        __m512i x = _mm512_xor_si512(_mm512_add_epi64(p, _mm512_add_epi64(p, p)), two);
        for (int i = 0; i < 4; ++i) x = low52(x, _mm512_sub_epi64(two, low52(p, x)));
        return x;
    }

    // The constants of eight moduli.  1/p comes from the 14-bit reciprocal
    // and two Newton steps (within two units of the last place, which the
    // quotient estimates allow for), cheaper than a division.  R^2 mod p,
    // which takes a plain product, only when forms asks for it: the table
    // route finds its forms without it.
    static Mod modulus(const uint64_t* p, bool forms = true) {
        Mod m;
        m.p = _mm512_loadu_si512(p);
        m.inv = inverse52(m.p);
        m.exponent = _mm512_sub_epi64(m.p, _mm512_set1_epi64(2));
        m.pd = _mm512_cvtepu64_pd(m.p);
        const __m512d one = _mm512_set1_pd(1.0);
        __m512d y = _mm512_rcp14_pd(m.pd);
        for (int i = 0; i < 2; ++i) y = _mm512_fmadd_pd(y, _mm512_fnmadd_pd(m.pd, y, one), y);
        m.invd = y;
        m.one = reduceSmall(_mm512_set1_epi64(static_cast<int64_t>(Limit)), _mm512_set1_pd(0x1p52), m);
        if (forms) m.r2 = mulPlain(m.one, m.one, m);
        return m;
    }

    static __m512i mul(__m512i a, __m512i b, const Mod& m) {
        const __m512i lo = low52(a, b), hi = high52(a, b);
        return fold(_mm512_sub_epi64(hi, high52(low52(lo, m.inv), m.p)), m.p);
    }
    static __m512i square(__m512i a, const Mod& m) { return mul(a, a, m); }

    static __m512i load(const uint64_t* x, const Mod& m) { return mul(_mm512_loadu_si512(x), m.r2, m); }
    static void store(uint64_t* out, __m512i x, const Mod& m) {
        // x*R^-1: the same reduction with a zero high half.
        __m512i d = _mm512_sub_epi64(_mm512_setzero_si512(), high52(low52(x, m.inv), m.p));
        _mm512_storeu_si512(out, fold(d, m.p));
    }
    static __m512i one(const Mod& m) { return m.one; }
    static __m512i constant(uint64_t c, const Mod& m) {
        const __m512i plain =
            reduceSmall(_mm512_set1_epi64(static_cast<int64_t>(c)), _mm512_set1_pd(static_cast<double>(c)), m);
        return mul(plain, m.r2, m);
    }
    static __m512i formOfR(const Mod& m) { return m.r2; }

    // v mod b for integers v < 2^52 held as doubles, with 1/b: the floored
    // quotient is within one.
    static __m512d modBase(__m512d v, __m512d base, __m512d reciprocal) {
        const __m512d q = _mm512_roundscale_pd(_mm512_mul_pd(v, reciprocal), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        __m512d r = _mm512_fnmadd_pd(q, base, v);
        r = _mm512_mask_add_pd(r, _mm512_cmp_pd_mask(r, _mm512_setzero_pd(), _CMP_LT_OQ), r, base);
        return _mm512_mask_sub_pd(r, _mm512_cmp_pd_mask(r, base, _CMP_GE_OQ), r, base);
    }

    // The table route of TableRoute::inverse, lane by lane and straight into
    // Montgomery form: R*b^-1 mod p is the exact quotient (R' + p*u)/b, R' =
    // R mod p, u = R'*t mod b with t = table[p mod b] = -p^-1 mod b; R' + p*u
    // stays below p*b <= 2^63.  0 where t is 0 (p divides b).
    static __m512i tableInverse(const TableRoute& route, const Mod& m) {
        const __m512d base = _mm512_set1_pd(static_cast<double>(route.base));
        const __m512d reciprocal = _mm512_set1_pd(route.reciprocal);
        const __m512i rest = _mm512_cvtpd_epi64(modBase(m.pd, base, reciprocal));
        const __m512i t = _mm512_cvtepu32_epi64(_mm512_i64gather_epi32(rest, route.table, 4));
        const __m512d oneRest = modBase(_mm512_cvtepu64_pd(m.one), base, reciprocal);
        const __m512d u = modBase(_mm512_mul_pd(oneRest, _mm512_cvtepu64_pd(t)), base, reciprocal);
        __m512i x = _mm512_add_epi64(m.one, _mm512_mullo_epi64(m.p, _mm512_cvtpd_epu64(u)));
        x = _mm512_srl_epi64(x, _mm_cvtsi32_si128(route.twos));
        x = _mm512_mullo_epi64(x, _mm512_set1_epi64(static_cast<int64_t>(route.oddInverse)));
        return _mm512_maskz_mov_epi64(_mm512_test_epi64_mask(t, t), x);
    }

    static __m512i select(const Mod& m, int bit, __m512i v0, __m512i v1, __m512i v2, __m512i v3) {
        const __mmask8 low = _mm512_test_epi64_mask(m.exponent, _mm512_set1_epi64(int64_t{1} << bit));
        const __mmask8 high = _mm512_test_epi64_mask(m.exponent, _mm512_set1_epi64(int64_t{2} << bit));
        return _mm512_mask_blend_epi64(high, _mm512_mask_blend_epi64(low, v0, v1), _mm512_mask_blend_epi64(low, v2, v3));
    }
    static __m512i keepIfEqual(__m512i v, __m512i a, __m512i b) {
        return _mm512_maskz_mov_epi64(_mm512_cmpeq_epi64_mask(a, b), v);
    }

    static __m512i factor(uint64_t f) { return _mm512_set1_epi64(static_cast<int64_t>(f)); }
    static const std::vector<uint64_t>& factorsOf(const Factors& f) { return f.below52; }
};

}  // namespace

const Routines avx512ifma = Steps<Ifma>::routines;

}  // namespace BaseBatch
