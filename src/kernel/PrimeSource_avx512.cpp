// The segment steps for processors with AVX-512 and VBMI2.  The read-out
// compresses, for each 64-bit word, the integer offsets of its set bits
// (below 240, so one byte each) into consecutive bytes with one instruction
// and widens them to values eight at a time, so a chunk costs a handful of
// instructions per word and no branch per value.
#pragma GCC target("avx512vbmi2")
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/PrimeSourceSegment.h"

namespace PrimeSource::Segment {

void refillAvx512() { refillSegment(); }

void readWindowAvx512() {
    uint64_t words[8];
    const uint32_t n = nextChunk(words);
    uint64_t* out = List::list + (List::End - n);
    const __m512i offsets = _mm512_load_si512(Wheel::WordOffsets.data());
    __m512i base = _mm512_set1_epi64(static_cast<int64_t>(state->chunkBase));
    const __m512i wordSpan = _mm512_set1_epi64(240);
    for (uint64_t word : words) {
        const uint32_t count = static_cast<uint32_t>(_mm_popcnt_u64(word));
        const __m512i packed = _mm512_maskz_compress_epi8(word, offsets);
        const __m128i first = _mm512_castsi512_si128(packed);
        // Sixteen values whatever the count: the list has room past its end.
        _mm512_storeu_si512(out, _mm512_add_epi64(base, _mm512_cvtepu8_epi64(first)));
        _mm512_storeu_si512(out + 8, _mm512_add_epi64(base, _mm512_cvtepu8_epi64(_mm_unpackhi_epi64(first, first))));
        if (count > 16) [[unlikely]] {
            alignas(64) uint8_t spill[64];
            _mm512_store_si512(spill, packed);
            for (uint32_t i = 16; i < count; i += 8)
                _mm512_storeu_si512(out + i, _mm512_add_epi64(base, _mm512_cvtepu8_epi64(_mm_loadl_epi64(
                                                                    reinterpret_cast<const __m128i*>(spill + i)))));
        }
        out += count;
        base = _mm512_add_epi64(base, wordSpan);
    }
    List::count = n;
}

}  // namespace PrimeSource::Segment
