// 2^-n for primes below 2^32 on AVX2: four 32-bit Montgomery lanes per
// register, eight registers in lockstep; signs and parities become masks.
#include <immintrin.h>

#include "kernel/ResidueArith.h"
#include "kernel/ResidueBlock.h"
#include "kernel/ResidueLanes.h"

namespace ResidueLanes {
namespace {
constexpr int Regs = ResidueBlock::Width / 4;

// AVX2 has no unsigned 64-bit minimum, so a signed compare makes a mask that adds p just where d <
// 0: d = -2, p = 7 gives 5.
inline __m256i addIfNegative(__m256i d, __m256i p) {
    __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), d);
    return _mm256_add_epi64(d, _mm256_and_si256(negative, p));
}
// The 32-bit multiply reads the low half of each 64-bit lane, which takes t and m modulo 2^32
// without masking; x, p and inv must stay below 2^32.
inline __m256i square(__m256i x, __m256i p, __m256i inv) {
    __m256i t = _mm256_mul_epu32(x, x);
    __m256i m = _mm256_mul_epu32(t, inv);
    __m256i mp = _mm256_mul_epu32(m, p);
    return addIfNegative(_mm256_sub_epi64(_mm256_srli_epi64(t, 32), _mm256_srli_epi64(mp, 32)), p);
}
// Negating the parity bit gives all ones for odd x. For x = 5, p = 7 the result is (5 + 7) / 2 =
// 6.
inline __m256i halve(__m256i x, __m256i p, __m256i one) {
    __m256i odd = _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_and_si256(x, one));
    return _mm256_srli_epi64(_mm256_add_epi64(x, _mm256_and_si256(odd, p)), 1);
}
inline __m256i leave(__m256i x, __m256i p, __m256i inv) {
    __m256i m = _mm256_mul_epu32(x, inv);
    __m256i d = _mm256_sub_epi64(_mm256_setzero_si256(),
                                 _mm256_srli_epi64(_mm256_mul_epu32(m, p), 32));
    return addIfNegative(d, p);
}
}  // namespace

void invPow2NarrowAvx2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    alignas(32) uint64_t lp[ResidueBlock::Width], linv[ResidueBlock::Width],
        lx[ResidueBlock::Width];
    const ResidueArith::ExponentSplit split = ResidueArith::splitExponent(n, 32);
    for (int i = 0; i < ResidueBlock::Width; ++i) {
        // All registers run whatever the count, so spare lanes get an odd modulus that has an
        // inverse, and p is not read past count.
        uint64_t q = i < count ? p[i] : 3;
        lp[i] = q;
        linv[i] = ResidueArith::inverse2_32(static_cast<uint32_t>(q));
        lx[i] = startValue(32, split.start, q);
    }
    __m256i P[Regs], I[Regs], X[Regs];
    for (int j = 0; j < Regs; ++j) {
        P[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lp + 4 * j));
        I[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(linv + 4 * j));
        X[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lx + 4 * j));
    }
    const __m256i one = _mm256_set1_epi64x(1);
    // For n = 1000 the start takes 31, and five squarings with one halving step the exponent
    // through 62, 125, 250, 500, 1000.
    for (uint32_t mask = split.restMask; mask != 0; mask >>= 1) {
        for (int j = 0; j < Regs; ++j) X[j] = square(X[j], P[j], I[j]);
        if (n & mask) {
            for (int j = 0; j < Regs; ++j) X[j] = halve(X[j], P[j], one);
        }
    }
    for (int j = 0; j < Regs; ++j)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lx + 4 * j), leave(X[j], P[j], I[j]));
    // Copying count values leaves r beyond them untouched.
    for (int i = 0; i < count; ++i) r[i] = lx[i];
}

}  // namespace ResidueLanes
