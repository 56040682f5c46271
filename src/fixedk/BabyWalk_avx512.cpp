// The walk on AVX-512: the eight chains in the lanes of one register.  A
// modular addition is an addition and an unsigned minimum with the sum less p
// (which wraps to a huge number when the sum is below p); the eight filter
// words come in one gather, and one test gives the mask of hits.
// GCC 12 takes the intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "fixedk/BabyWalk.h"

namespace FixedK {

size_t babyWalkAvx512(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                      uint32_t base, BabyHit* hits) {
    __m512i y = _mm512_loadu_si512(starts);
    const __m512i modulus = _mm512_set1_epi64(static_cast<long long>(p));
    const __m512i wordMask = _mm512_set1_epi64(static_cast<long long>(PresenceWordMask));
    const __m512i bitMask = _mm512_set1_epi64(31);
    const __m512i one = _mm512_set1_epi64(1);
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        const __m512i index = _mm512_and_si512(_mm512_srli_epi64(y, 5), wordMask);
        const __m256i words = _mm512_i64gather_epi32(index, presence, 4);
        const __m512i bits = _mm512_srlv_epi64(_mm512_cvtepu32_epi64(words), _mm512_and_si512(y, bitMask));
        const __mmask8 found = _mm512_test_epi64_mask(bits, one);
        if (found != 0) [[unlikely]] {
            alignas(64) uint64_t lanes[8];
            _mm512_store_si512(lanes, y);
            for (uint32_t c = 0; c < 8; ++c)
                if ((found >> c) & 1) hits[count++] = {c * steps + s, lanes[c]};
        }
        __m512i product = y;
        for (uint32_t a = 1; a < base; ++a) {
            const __m512i sum = _mm512_add_epi64(product, y);
            product = _mm512_min_epu64(sum, _mm512_sub_epi64(sum, modulus));
        }
        y = product;
    }
    return count;
}

}  // namespace FixedK
