// The segment steps for processors with AVX-512 and VBMI2.  The read-out
// compresses the bit numbers of a 64-bit word's set bits into bytes with one
// instruction and widens them to values sixteen at a time, so a window costs
// a handful of instructions and no branch per value.
#pragma GCC target("avx512vbmi2")
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/PrimeSourceSegment.h"

namespace PrimeSource::Segment {

namespace {

// Writes base + 2j for every set bit j of word, in increasing order, from
// out on; stores 16 entries whatever the count.  Returns the count.
inline uint32_t emitWord(uint64_t word, uint64_t base, uint64_t* out) {
    const __m512i bitNumbers = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37,
        36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
        9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    uint32_t n = static_cast<uint32_t>(_mm_popcnt_u64(word));
    __m128i first = _mm512_castsi512_si128(_mm512_maskz_compress_epi8(word, bitNumbers));
    const __m512i start = _mm512_set1_epi64(static_cast<int64_t>(base));
    __m512i low = _mm512_add_epi64(start, _mm512_slli_epi64(_mm512_cvtepu8_epi64(first), 1));
    __m512i high = _mm512_add_epi64(start, _mm512_slli_epi64(_mm512_cvtepu8_epi64(_mm_unpackhi_epi64(first, first)), 1));
    _mm512_storeu_si512(out, low);
    _mm512_storeu_si512(out + 8, high);
    if (n > 16) [[unlikely]] {
        uint64_t rest = _pdep_u64(~uint64_t{0xFFFF}, word);  // the set bits after the sixteenth
        for (uint32_t i = 16; rest != 0; ++i, rest &= rest - 1)
            out[i] = base + 2 * static_cast<uint64_t>(__builtin_ctzll(rest));
    }
    return n;
}

}  // namespace

void refillAvx512() { refillSegment(); }

void readWindowAvx512() {
    const uint64_t* window = nextWindow();
    uint32_t n = static_cast<uint32_t>(_mm_popcnt_u64(window[0]) + _mm_popcnt_u64(window[1]));
    uint64_t* out = Window::list + (Window::End - n);
    uint64_t base = state.windowBase - 1;
    uint32_t lowCount = emitWord(window[0], base, out);
    emitWord(window[1], base + 128, out + lowCount);
    Window::count = n;
}

}  // namespace PrimeSource::Segment
