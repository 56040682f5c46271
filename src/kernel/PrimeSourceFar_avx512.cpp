// The far primes' strikes for processors with AVX-512 (and VBMI2): the
// primes read out of the bitmap by compressing each word's offsets, as the
// segment's read-out does, and their first multiples in the stretch worked
// out eight at a time, in the same double-precision arithmetic as the
// portable build (so the same multiples): the quotient by the reciprocal,
// and the divisions by 30 as products by 1/30 of the value plus a half,
// exact because the value is an integer below 2^40.
#pragma GCC target("avx512vbmi2")
// GCC 12 reports the undefined pass-through operand inside the AVX-512
// intrinsic headers as uninitialised.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "kernel/PrimeSourceFar.h"

namespace PrimeSource::Far {

namespace {

// The bitmap's primes from word *w on, as readPrimes does.
size_t readPrimesAvx512(const Stretch& s, uint64_t* w, uint64_t* out) {
    size_t n = 0;
    const uint64_t lastWord = s.top / 240 - s.primesFirstByte / 8;
    const __m512i offsets = _mm512_load_si512(Wheel::WordOffsets.data());
    for (; *w < s.words && *w <= lastWord && n + 64 <= Batch; ++*w) {
        uint64_t word;
        std::memcpy(&word, s.primes + 8 * *w, sizeof word);
        const __m512i base = _mm512_set1_epi64(static_cast<int64_t>(30 * (s.primesFirstByte + 8 * *w)));
        const auto count = static_cast<uint32_t>(_mm_popcnt_u64(word));
        const __m512i packed = _mm512_maskz_compress_epi8(word, offsets);
        alignas(64) uint8_t spill[64];
        _mm512_store_si512(spill, packed);
        for (uint32_t i = 0; i < count; i += 8)
            _mm512_storeu_si512(out + n + i, _mm512_add_epi64(base, _mm512_cvtepu8_epi64(_mm_loadl_epi64(
                                                                     reinterpret_cast<const __m128i*>(spill + i)))));
        n += count;
    }
    return n;
}

// 16-bit tables for a word permute: Rounds (add | k << 8) and Classes by a
// residue below 32.
alignas(64) constexpr auto RoundWords = [] {
    struct {
        uint16_t v[32];
    } t{};
    for (uint32_t x = 0; x < 32; ++x) {
        const Wheel::Round r = Wheel::Rounds[x % 30];
        t.v[x] = static_cast<uint16_t>(r.add | r.k << 8);
    }
    return t;
}();
alignas(64) constexpr auto ClassWords = [] {
    struct {
        uint16_t v[32];
    } t{};
    for (uint32_t x = 0; x < 32; ++x) t.v[x] = Wheel::Classes[x];
    return t;
}();

// floor(v / 30) for integers v below 2^40 held in doubles.
inline __m512i over30(__m512d v) {
    return _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_add_pd(v, _mm512_set1_pd(0.5)), _mm512_set1_pd(1.0 / 30)));
}

inline __m512i times30(__m512i v) { return _mm512_sub_epi64(_mm512_slli_epi64(v, 5), _mm512_slli_epi64(v, 1)); }

}  // namespace

void strikeStretchAvx512(const Stretch& s) {
    const uint64_t start = 30 * s.firstByte;
    const __m512d startDouble = _mm512_set1_pd(static_cast<double>(start));
    const __m512i startLanes = _mm512_set1_epi64(static_cast<int64_t>(start));
    const __m512i one = _mm512_set1_epi64(1), zero = _mm512_setzero_si512();
    const __m512i maskBytes = _mm512_set1_epi64(static_cast<int64_t>(s.maskBytes));
    const __m512i top = _mm512_set1_epi64(static_cast<int64_t>(s.top));
    const __m512i rounds = _mm512_load_si512(RoundWords.v), classes = _mm512_load_si512(ClassWords.v);
    const __m512i low8 = _mm512_set1_epi64(0xFF);
    alignas(64) uint64_t primes[Batch + 64];
    alignas(64) Entry entries[Batch + 8];
    for (uint64_t w = 0;;) {
        const size_t n = readPrimesAvx512(s, &w, primes);
        if (n == 0) return;
        size_t kept = 0;
        for (size_t i = 0; i < n; i += 8) {
            const __mmask8 lanes = n - i >= 8 ? 0xFF : static_cast<__mmask8>((1u << (n - i)) - 1);
            const __m512i p = _mm512_maskz_loadu_epi64(lanes, primes + i);
            const __m512d pd = _mm512_cvtepu64_pd(p);
            __m512i m = _mm512_cvttpd_epu64(_mm512_mul_pd(startDouble, _mm512_div_pd(_mm512_set1_pd(1.0), pd)));
            __m512i r = _mm512_sub_epi64(startLanes, _mm512_mullo_epi64(m, p));
            const __mmask8 under = _mm512_cmplt_epi64_mask(r, zero);  // m one too many
            m = _mm512_mask_sub_epi64(m, under, m, one);
            r = _mm512_mask_add_epi64(r, under, r, p);
            const __mmask8 over = _mm512_cmpge_epi64_mask(r, p);  // m one too few
            m = _mm512_mask_add_epi64(m, over, m, one);
            r = _mm512_mask_sub_epi64(r, over, r, p);
            m = _mm512_mask_add_epi64(m, _mm512_cmpneq_epi64_mask(r, zero), m, one);
            const __m512i m30 = _mm512_sub_epi64(m, times30(over30(_mm512_cvtepu64_pd(m))));
            const __m512i round = _mm512_and_si512(_mm512_permutexvar_epi16(m30, rounds), _mm512_set1_epi64(0xFFFF));
            m = _mm512_add_epi64(m, _mm512_and_si512(round, low8));
            const __m512i rel = _mm512_sub_epi64(_mm512_mullo_epi64(p, m), startLanes);
            const __m512i pos = over30(_mm512_cvtepu64_pd(rel));
            const __m512i q = over30(pd);
            const __m512i c = _mm512_and_si512(_mm512_permutexvar_epi16(_mm512_sub_epi64(p, times30(q)), classes), low8);
            const __m512i step = _mm512_add_epi64(_mm512_slli_epi64(c, 3), _mm512_srli_epi64(round, 8));
            const __m512i at = _mm512_or_si512(_mm512_slli_epi64(pos, 6), step);
            const __mmask8 keep =
                lanes & _mm512_cmplt_epu64_mask(pos, maskBytes) & _mm512_cmple_epu64_mask(p, top);
            _mm512_mask_compressstoreu_epi64(entries + kept, keep, _mm512_or_si512(q, _mm512_slli_epi64(at, 32)));
            kept += static_cast<size_t>(_mm_popcnt_u32(keep));
        }
        strikeEntries(s, entries, kept);
    }
}

}  // namespace PrimeSource::Far
