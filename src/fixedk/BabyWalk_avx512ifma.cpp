// The multiplication walk on AVX-512 IFMA: sixteen chains in two registers,
// each step Shoup's product (ShoupLanes.h), in 52-bit halves below 2^50 and
// from two limbs below 2^62.  The filter words of both registers come in two
// gathers, and one test per register gives the hits.
// GCC 12 takes the intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "fixedk/BabyWalk.h"
#include "fixedk/ShoupLanes.h"

namespace FixedK {
namespace {

inline __mmask8 filterHits(__m512i y, const uint32_t* presence, __m512i wordMask, __m512i bitMask, __m512i one) {
    const __m512i index = _mm512_and_si512(_mm512_srli_epi64(y, 5), wordMask);
    const __m256i words = _mm512_i64gather_epi32(index, presence, 4);
    const __m512i bits = _mm512_srlv_epi64(_mm512_cvtepu32_epi64(words), _mm512_and_si512(y, bitMask));
    return _mm512_test_epi64_mask(bits, one);
}

template <typename Product>
size_t walk(const uint32_t* presence, const uint64_t* starts, uint32_t steps, const Product& product,
            BabyHit* hits) {
    __m512i low = _mm512_loadu_si512(starts);
    __m512i high = _mm512_loadu_si512(starts + 8);
    const __m512i wordMask = _mm512_set1_epi64(static_cast<long long>(PresenceWordMask));
    const __m512i bitMask = _mm512_set1_epi64(31);
    const __m512i one = _mm512_set1_epi64(1);
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        const __mmask8 foundLow = filterHits(low, presence, wordMask, bitMask, one);
        const __mmask8 foundHigh = filterHits(high, presence, wordMask, bitMask, one);
        if ((foundLow | foundHigh) != 0) [[unlikely]] {
            alignas(64) uint64_t lanes[16];
            _mm512_store_si512(lanes, low);
            _mm512_store_si512(lanes + 8, high);
            const uint32_t found = foundLow | (uint32_t{foundHigh} << 8);
            for (uint32_t c = 0; c < MultiplicationChains; ++c)
                if ((found >> c) & 1) hits[count++] = {c * steps + s, lanes[c]};
        }
        low = product.times(low);
        high = product.times(high);
    }
    return count;
}

}  // namespace

size_t multiplyWalkAvx512Ifma(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                              uint64_t step, uint64_t quotient, BabyHit* hits) {
    return walk(presence, starts, steps, ShoupLanes(p, step, quotient), hits);
}

size_t multiplyWalkAvx512IfmaWide(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                                  uint64_t step, uint64_t quotient, BabyHit* hits) {
    if (p >= WideModulusLimit) return multiplyWalkPortable(presence, starts, steps, p, step, quotient, hits);
    return walk(presence, starts, steps, ShoupWideLanes(p, step, quotient), hits);
}

}  // namespace FixedK
