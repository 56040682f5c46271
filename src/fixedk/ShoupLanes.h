// Shoup's product y*S mod p in the eight lanes of an AVX-512 IFMA register,
// for the files built for that processor (*_avx512ifma.cpp) only.  In 52-bit
// halves: q = hi52(y*S'') with S'' = floor(S*2^52/p) (the 64-bit quotient
// shifted down by 12), then lo52(y*S) - lo52(q*p) taken modulo 2^52 is
// y*S - q*p, below 2p < 2^51, and an unsigned minimum with that less p ends
// it: exact for y < 2^52 and p < 2^50, the result fully reduced.
#pragma once

#include <immintrin.h>

#include <cstdint>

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

}  // namespace FixedK
