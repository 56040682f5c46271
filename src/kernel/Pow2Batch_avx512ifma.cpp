// 2^-e mod p for moduli below 2^52 on the AVX-512 IFMA units (below 2^32 as
// well: they beat the 32-bit lanes there): eight 52-bit
// Montgomery lanes per register (R = 2^52), four registers in lockstep so
// that the multiply latencies of one register hide behind the others.
//
// The reduction is the subtractive one: with m = lo(x^2)*p^-1 mod 2^52 the
// low halves of x^2 and m*p agree, so x^2*R^-1 is the difference of the high
// halves, in (-p, p), and one unsigned minimum folds it into [0, p).  The
// leading five bits t of the exponent go into the start value: 2^-t in
// Montgomery form is 2^(52-t) mod p, found per lane with a double-precision
// quotient that is off by at most one.
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/Pow2Batch.h"

namespace Pow2Batch {

namespace {

struct Lane {
    __m512i p, inv, x;
};

inline __m512i low52(__m512i a, __m512i b) { return _mm512_madd52lo_epu64(_mm512_setzero_si512(), a, b); }
inline __m512i high52(__m512i a, __m512i b) { return _mm512_madd52hi_epu64(_mm512_setzero_si512(), a, b); }

// p^-1 mod 2^52: (3p) xor 2 is right to 5 bits, four Newton steps to 80.
inline __m512i inverse52(__m512i p) {
    const __m512i two = _mm512_set1_epi64(2);
    const __m512i mask = _mm512_set1_epi64(static_cast<int64_t>(IfmaLaneLimit - 1));
    __m512i x = _mm512_xor_si512(_mm512_mullo_epi64(p, _mm512_set1_epi64(3)), two);
    for (int i = 0; i < 4; ++i) x = low52(x, _mm512_and_si512(_mm512_sub_epi64(two, low52(p, x)), mask));
    return x;
}

// 2^k mod p for k < 52.
inline __m512i powerOfTwo(int k, __m512i p) {
    const __m512i top = _mm512_set1_epi64(int64_t{1} << k);
    __m512d q = _mm512_div_pd(_mm512_cvtepu64_pd(top), _mm512_cvtepu64_pd(p));
    __m512i r = _mm512_sub_epi64(top, _mm512_mullo_epi64(_mm512_cvttpd_epu64(q), p));
    __mmask8 negative = _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512());
    r = _mm512_mask_add_epi64(r, negative, r, p);
    return _mm512_min_epu64(r, _mm512_sub_epi64(r, p));
}

inline __m512i fold(__m512i d, __m512i p) { return _mm512_min_epu64(d, _mm512_add_epi64(d, p)); }

inline __m512i square(const Lane& l) {
    __m512i lo = low52(l.x, l.x);
    __m512i hi = high52(l.x, l.x);
    __m512i m = low52(lo, l.inv);
    return fold(_mm512_sub_epi64(hi, high52(m, l.p)), l.p);
}

inline __m512i halve(__m512i x, __m512i p) {
    __mmask8 odd = _mm512_test_epi64_mask(x, _mm512_set1_epi64(1));
    return _mm512_srli_epi64(_mm512_mask_add_epi64(x, odd, x, p), 1);
}

// Leaves the Montgomery form: x*R^-1, the same reduction with a zero high half.
inline __m512i leave(const Lane& l) {
    __m512i m = low52(l.x, l.inv);
    return fold(_mm512_sub_epi64(_mm512_setzero_si512(), high52(m, l.p)), l.p);
}

constexpr int Registers = Group / 8;

}  // namespace

void wideAvx512Ifma(const uint64_t* p, uint64_t* out, uint32_t e) {
    int rest = 31 - __builtin_clz(e);  // bits after the leading one
    rest = rest >= 4 ? rest - 4 : 0;
    int lead = static_cast<int>(e >> rest);  // 1 to 31
    Lane lane[Registers];
    for (int j = 0; j < Registers; ++j) {
        lane[j].p = _mm512_loadu_si512(p + 8 * j);
        lane[j].inv = inverse52(lane[j].p);
        lane[j].x = powerOfTwo(52 - lead, lane[j].p);  // 2^-lead in Montgomery form
    }
    for (int bit = rest - 1; bit >= 0; --bit) {
        for (int j = 0; j < Registers; ++j) lane[j].x = square(lane[j]);
        if ((e >> bit) & 1)
            for (int j = 0; j < Registers; ++j) lane[j].x = halve(lane[j].x, lane[j].p);
    }
    for (int j = 0; j < Registers; ++j) _mm512_storeu_si512(out + 8 * j, leave(lane[j]));
}

void avx512ifma(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    inBlocks(p, out, count, e, IfmaLaneLimit, wideAvx512Ifma, wideAvx512Ifma);
}

}  // namespace Pow2Batch
