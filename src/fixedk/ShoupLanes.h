// Shoup's product y*S mod p in the eight lanes of an AVX-512 IFMA register,
// for the files built for that processor (*_avx512ifma.cpp) only.
//
// Below 2^50 (ShoupLanes), in 52-bit halves: q = hi52(y*S'') with
// S'' = floor(S*2^52/p) (the 64-bit quotient shifted down by 12), then
// lo52(y*S) - lo52(q*p) taken modulo 2^52 is y*S - q*p, below 2p < 2^51, and
// an unsigned minimum with that less p ends it: exact for y < 2^52 and
// p < 2^50, the result fully reduced.
//
// Below 2^62 (ShoupWideLanes), the quotient from two 52-bit limbs: with
// y = y1*2^52 + y0 and s = floor(S*2^104/p) = s1*2^52 + s0, the estimate
// q = y1*s1 + hi52(y1*s0) + hi52(y0*s1) drops three fractions below 1 each,
// so it lies at most 3 below floor(y*S/p); y*S - q*p, taken modulo 2^64 from
// the low halves of two 64-bit products, is then below 4p < 2^64 and two
// unsigned minimums (less 2p, less p) reduce it fully.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "fixedk/BabyWalk.h"

namespace FixedK {

struct ShoupLanes {
    __m512i modulus, multiplier, shoup, mask52, zero;

    // S (plain, below p) and quotient = floor(S*2^64/p).
    ShoupLanes(uint64_t p, uint64_t step, uint64_t quotient)
        : modulus(_mm512_set1_epi64(static_cast<long long>(p))),
          multiplier(_mm512_set1_epi64(static_cast<long long>(step))),
          shoup(_mm512_set1_epi64(static_cast<long long>(quotient >> 12))),
          mask52(_mm512_set1_epi64((1ll << 52) - 1)),
          zero(_mm512_setzero_si512()) {}

    __m512i times(__m512i y) const {
        const __m512i q = _mm512_madd52hi_epu64(zero, y, shoup);
        const __m512i product = _mm512_madd52lo_epu64(zero, y, multiplier);
        const __m512i r = _mm512_and_si512(_mm512_sub_epi64(product, _mm512_madd52lo_epu64(zero, q, modulus)), mask52);
        return _mm512_min_epu64(r, _mm512_sub_epi64(r, modulus));
    }
};

struct ShoupWideLanes {
    __m512i modulus, twoModuli, multiplier, highS, lowS;

    // S (plain, below p < 2^62) and quotient = floor(S*2^64/p):
    // floor(S*2^104/p) = quotient*2^40 + floor(r*2^40/p) with the remainder
    // r = S*2^64 - quotient*p (below p).
    ShoupWideLanes(uint64_t p, uint64_t step, uint64_t quotient)
        : modulus(_mm512_set1_epi64(static_cast<long long>(p))),
          twoModuli(_mm512_set1_epi64(static_cast<long long>(2 * p))),
          multiplier(_mm512_set1_epi64(static_cast<long long>(step))),
          highS(_mm512_set1_epi64(static_cast<long long>(quotient >> 12))),
          lowS(_mm512_set1_epi64(static_cast<long long>(((quotient & 0xfff) << 40) |
                                                        (shoupQuotient(0 - quotient * p, p) >> 24)))) {}

    __m512i times(__m512i y) const {
        const __m512i y1 = _mm512_srli_epi64(y, 52);
        const __m512i whole = _mm512_mullo_epi64(y1, highS);  // y1*s1 < 2^62
        const __m512i q = _mm512_madd52hi_epu64(_mm512_madd52hi_epu64(whole, y1, lowS), y, highS);
        __m512i r = _mm512_sub_epi64(_mm512_mullo_epi64(y, multiplier), _mm512_mullo_epi64(q, modulus));
        r = _mm512_min_epu64(r, _mm512_sub_epi64(r, twoModuli));
        return _mm512_min_epu64(r, _mm512_sub_epi64(r, modulus));
    }
};

}  // namespace FixedK
