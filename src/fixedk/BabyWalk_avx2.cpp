// The walks on AVX2: the chains in the four 64-bit lanes of a register, two
// registers for the addition walk and four for the multiplication walk.
//
// A step multiplies by the small w with doublings and additions from the top
// bit of w down; a modular addition y + x is x - (p - y), plus p where that is
// negative (the sign bit chooses by a blend), and a doubling 2x - p, plus p
// where negative: exact for any p < 2^63.  The multiplication
// walk holds its values as exact doubles (ExactDoubles_avx2.h), so it serves
// p below NarrowModulusLimit (y*S/p < 2^50); its chains advance unreduced
// and its filter index comes from the bits of y + 2^52 (y reduced), whose
// low 52 bits are y.
//
// The filter words of two registers come in one gather; a step tests all the
// registers at once and, on the rare hit, reads the chains' values back in
// chain order, so the hits come in the portable walk's order.
#pragma GCC target("fma")

#include <immintrin.h>

#include <cstdint>

#include "fixedk/BabyWalk.h"
#include "kernel/ExactDoubles_avx2.h"

namespace FixedK {
namespace {

inline bool present(const uint32_t* presence, uint64_t y) {
    return (presence[(y >> 5) & PresenceWordMask] >> (y & 31)) & 1u;
}

// The filter bits of the eight values of two registers, each at bit 31 of a
// 32-bit lane: the low halves of the values (which hold the word index and
// the bit) side by side in one register, so that one gather reads all eight
// words.
inline __m256i filterBits(__m256i low, __m256i high, const uint32_t* presence) {
    const __m256i halves = _mm256_blend_epi32(low, _mm256_slli_epi64(high, 32), 0xaa);
    const __m256i index = _mm256_and_si256(_mm256_srli_epi32(halves, 5),
                                           _mm256_set1_epi32(static_cast<int>(PresenceWordMask)));
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(presence), index, 4);
    // Shifted left by 31 - (y mod 32), the value's bit lands on bit 31.
    return _mm256_sllv_epi32(words, _mm256_andnot_si256(halves, _mm256_set1_epi32(31)));
}

inline bool anyFound(__m256i bits) { return !_mm256_testz_si256(bits, _mm256_set1_epi32(INT32_MIN)); }

// Writes the hits among values (Count chains, in chain order) at step s.
template <uint32_t Count>
inline size_t collect(const uint32_t* presence, const uint64_t* values, uint32_t steps, uint32_t s, BabyHit* hits) {
    size_t count = 0;
    for (uint32_t c = 0; c < Count; ++c)
        if (present(presence, values[c])) hits[count++] = {c * steps + s, values[c]};
    return count;
}

// x + y mod p, given p - y.
inline __m256i addMod(__m256i x, __m256i pLessY, __m256i p) {
    const __m256i t = _mm256_sub_epi64(x, pLessY);
    return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(t),
                                                 _mm256_castsi256_pd(_mm256_add_epi64(t, p)),
                                                 _mm256_castsi256_pd(t)));
}

// 2x mod p: 2x - p, plus p where that is negative (2x may pass 2^63, but
// 2x - p lies in (-p, p)).
inline __m256i twiceMod(__m256i x, __m256i p) {
    const __m256i t = _mm256_sub_epi64(_mm256_add_epi64(x, x), p);
    return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(t),
                                                 _mm256_castsi256_pd(_mm256_add_epi64(t, p)),
                                                 _mm256_castsi256_pd(t)));
}

// Base*y mod p from the top bit of Base down, a doubling per bit and an
// addition of y per set bit below the top: three steps after another for
// 8, not seven.
template <uint32_t Base>
inline __m256i times(__m256i y, __m256i p) {
    constexpr int Top = 31 - __builtin_clz(Base);
    const __m256i pLessY = _mm256_sub_epi64(p, y);
    __m256i product = y;
    for (int bit = Top - 1; bit >= 0; --bit) {
        product = twiceMod(product, p);
        if ((Base >> bit) & 1) product = addMod(product, pLessY, p);
    }
    return product;
}

template <uint32_t Base>
size_t additionWalk(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p, BabyHit* hits) {
    static_assert(AdditionChains == 8, "two registers of chains");
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + 4));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<long long>(p));
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        if (anyFound(filterBits(low, high, presence))) [[unlikely]] {
            alignas(32) uint64_t values[AdditionChains];
            _mm256_store_si256(reinterpret_cast<__m256i*>(values), low);
            _mm256_store_si256(reinterpret_cast<__m256i*>(values + 4), high);
            count += collect<AdditionChains>(presence, values, steps, s, hits + count);
        }
        low = times<Base>(low, modulus);
        high = times<Base>(high, modulus);
    }
    return count;
}

}  // namespace

size_t babyWalkAvx2(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p, uint32_t base,
                    BabyHit* hits) {
    static_assert(LargestWalkBase == 8, "a walk for each multiplier");
    switch (base) {
        case 2: return additionWalk<2>(presence, starts, steps, p, hits);
        case 3: return additionWalk<3>(presence, starts, steps, p, hits);
        case 4: return additionWalk<4>(presence, starts, steps, p, hits);
        case 5: return additionWalk<5>(presence, starts, steps, p, hits);
        case 6: return additionWalk<6>(presence, starts, steps, p, hits);
        case 7: return additionWalk<7>(presence, starts, steps, p, hits);
        default: return additionWalk<8>(presence, starts, steps, p, hits);
    }
}

size_t multiplyWalkAvx2(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint64_t step, uint64_t quotient, BabyHit* hits) {
    if (p >= NarrowModulusLimit) return multiplyWalkPortable(presence, starts, steps, p, step, quotient, hits);
    constexpr uint32_t Registers = MultiplicationChains / 4;
    static_assert(Registers == 4, "four registers of chains");
    const ExactDoubles::FixedFactor factor(step, p);
    const __m256d magic = _mm256_set1_pd(0x1p52);
    // The chains advance unreduced, in (-p, p); the filter and the hits take
    // the reduced values, off the chains' path.
    __m256d y[Registers];
    for (uint32_t r = 0; r < Registers; ++r)
        y[r] = ExactDoubles::toDouble(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + 4 * r)));
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        // The integer bits of y + 2^52: y in the low 52.
        __m256i v[Registers];
        for (uint32_t r = 0; r < Registers; ++r)
            v[r] = _mm256_castpd_si256(_mm256_add_pd(ExactDoubles::reduced(y[r], factor.p), magic));
        if (anyFound(_mm256_or_si256(filterBits(v[0], v[1], presence), filterBits(v[2], v[3], presence))))
            [[unlikely]] {
            alignas(32) uint64_t values[MultiplicationChains];
            const __m256i low52 = _mm256_set1_epi64x((int64_t{1} << 52) - 1);
            for (uint32_t r = 0; r < Registers; ++r)
                _mm256_store_si256(reinterpret_cast<__m256i*>(values + 4 * r), _mm256_and_si256(v[r], low52));
            count += collect<MultiplicationChains>(presence, values, steps, s, hits + count);
        }
        for (uint32_t r = 0; r < Registers; ++r) y[r] = ExactDoubles::mulByUnreduced(y[r], factor);
    }
    return count;
}

}  // namespace FixedK
