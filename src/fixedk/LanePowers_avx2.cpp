// The lane powers on AVX2: sixteen primes in the four double lanes of four
// registers, each chain of all sixteen in its four registers, squared and
// multiplied bit by bit from the top with the lane's exponent bit choosing by
// a blend.  Every modulus lies below NarrowModulusLimit.
//
// The values are exact doubles in plain form (ExactDoubles_avx2.h): they come
// out of the Montgomery form of R = 2^64 by a product with R^-1 mod p and go
// back by a product with R mod p, once per chain.  A doubling subtracts p
// from 2x when that reaches p; a halving adds p/2 to x/2 when x is odd (x/2
// not whole), both exact.  The powers are the fully reduced numbers the
// portable routine gives.
#pragma GCC target("fma")

#include <immintrin.h>

#include <algorithm>

#include "fixedk/BabyWalk.h"
#include "fixedk/LanePowers.h"
#include "kernel/ExactDoubles_avx2.h"

namespace FixedK {
namespace {

constexpr int Registers = PowerLanes / 4;

struct LaneModuli {
    __m256d p, inverse, half;
};

inline __m256d twice(__m256d x, const LaneModuli& m) {
    const __m256d y = _mm256_add_pd(x, x);
    return _mm256_sub_pd(y, _mm256_and_pd(_mm256_cmp_pd(y, m.p, _CMP_GE_OQ), m.p));
}

inline __m256d halve(__m256d x, const LaneModuli& m) {
    const __m256d y = _mm256_mul_pd(x, _mm256_set1_pd(0.5));
    const __m256d odd = _mm256_cmp_pd(y, _mm256_round_pd(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _CMP_NEQ_OQ);
    return _mm256_add_pd(y, _mm256_and_pd(odd, m.half));
}

inline __m256d product(__m256d a, __m256d b, const LaneModuli& m) {
    return ExactDoubles::mulMod(a, b, m.p, m.inverse);
}

template <int Chains>
void powers(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    alignas(32) uint64_t p[PowerLanes], fromForm[PowerLanes], toForm[PowerLanes];
    alignas(32) uint64_t bases[Chains][PowerLanes], exponents[Chains][PowerLanes];
    uint64_t all = 0;
    for (uint32_t i = 0; i < PowerLanes; ++i) {
        const uint32_t from = i < lanes ? i : 0;  // spare lanes repeat the first
        p[i] = mods[from]->p;
        fromForm[i] = mods[from]->from(1);  // R^-1 mod p
        toForm[i] = mods[from]->one;        // R mod p
        for (int c = 0; c < Chains; ++c) {
            bases[c][i] = chains[from]->bases[c];
            exponents[c][i] = chains[from]->exponents[c];
            all |= exponents[c][i];
        }
    }
    const auto load = [](const uint64_t* x) {
        return ExactDoubles::toDouble(_mm256_load_si256(reinterpret_cast<const __m256i*>(x)));
    };
    LaneModuli m[Registers];
    __m256d out[Registers];
    __m256d x[Chains][Registers], acc[Chains][Registers];
    __m256i e[Chains][Registers];
    for (int r = 0; r < Registers; ++r) {
        const __m256d modulus = load(p + 4 * r);
        m[r] = {modulus, _mm256_div_pd(_mm256_set1_pd(1.0), modulus), _mm256_mul_pd(modulus, _mm256_set1_pd(0.5))};
        out[r] = load(toForm + 4 * r);
        const __m256d in = load(fromForm + 4 * r);
        for (int c = 0; c < Chains; ++c) {
            x[c][r] = product(load(bases[c] + 4 * r), in, m[r]);
            acc[c][r] = _mm256_set1_pd(1.0);
            e[c][r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(exponents[c] + 4 * r));
        }
    }
    Times times[Chains];
    for (int c = 0; c < Chains; ++c) times[c] = chains[0]->times[c];
    for (int bit = Montgomery::bitLength(all) - 1; bit >= 0; --bit) {
        const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(uint64_t{1} << bit));
        for (int c = 0; c < Chains; ++c) {
            for (int r = 0; r < Registers; ++r) {
                const __m256d square = product(acc[c][r], acc[c][r], m[r]);
                const __m256d next = times[c] == Times::Double  ? twice(square, m[r])
                                     : times[c] == Times::Halve ? halve(square, m[r])
                                                                : product(square, x[c][r], m[r]);
                const __m256i set = _mm256_cmpeq_epi64(_mm256_and_si256(e[c][r], mask), mask);
                acc[c][r] = _mm256_blendv_pd(square, next, _mm256_castsi256_pd(set));
            }
        }
    }
    for (int c = 0; c < Chains; ++c)
        for (int r = 0; r < Registers; ++r)
            _mm256_store_si256(reinterpret_cast<__m256i*>(bases[c] + 4 * r),
                               ExactDoubles::toInteger(product(acc[c][r], out[r], m[r])));
    for (uint32_t i = 0; i < lanes; ++i)
        for (int c = 0; c < Chains; ++c) chains[i]->powers[c] = bases[c][i];
}

// The most chains of any lane.
uint32_t chainCount(PowerChains* const* chains, uint32_t lanes) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < lanes; ++i) count = std::max(count, chains[i]->count);
    return count;
}

}  // namespace

void lanePowersAvx2(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    switch (chainCount(chains, lanes)) {
        case 1: powers<1>(mods, chains, lanes); break;
        case 2: powers<2>(mods, chains, lanes); break;
        case 3: powers<3>(mods, chains, lanes); break;
        default: powers<4>(mods, chains, lanes); break;
    }
}

}  // namespace FixedK
