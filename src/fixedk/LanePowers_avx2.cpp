// The lane powers on AVX2: sixteen primes in the four double lanes of four
// registers, one chain of all sixteen at a time, powered from the lowest bit
// up: each bit squares the base and multiplies the accumulator by it where
// the lane's exponent bit is set (a blend), two products that do not wait on
// each other.  Every modulus lies below NarrowModulusLimit.
//
// The values are exact doubles in plain form (ExactDoubles_avx2.h), unreduced
// in (-p, p) between the products: a base comes out of the Montgomery form of
// R = 2^64 by a product with R^-1 mod p, or is 2 or 2^-1 = (p + 1)/2 for the
// chains that double or halve, and the power goes back by a product with
// R mod p and is reduced, so it is the fully reduced number the portable
// routine gives.
#pragma GCC target("fma")

#include <immintrin.h>

#include "fixedk/BabyWalk.h"
#include "fixedk/LanePowers.h"
#include "kernel/ExactDoubles_avx2.h"

namespace FixedK {
namespace {

constexpr int Registers = PowerLanes / 4;

template <int Chains>
void powers(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    alignas(32) uint64_t p[PowerLanes], fromForm[PowerLanes], toForm[PowerLanes];
    alignas(32) uint64_t bases[Chains][PowerLanes], exponents[Chains][PowerLanes];
    uint64_t all[Chains] = {};
    for (uint32_t i = 0; i < PowerLanes; ++i) {
        const uint32_t from = i < lanes ? i : 0;  // spare lanes repeat the first
        p[i] = mods[from]->p;
        fromForm[i] = mods[from]->from(1);  // R^-1 mod p
        toForm[i] = mods[from]->one;        // R mod p
        for (int c = 0; c < Chains; ++c) {
            bases[c][i] = chains[from]->bases[c];
            exponents[c][i] = chains[from]->exponents[c];
            all[c] |= exponents[c][i];
        }
    }
    const auto load = [](const uint64_t* x) {
        return ExactDoubles::toDouble(_mm256_load_si256(reinterpret_cast<const __m256i*>(x)));
    };
    __m256d modulus[Registers], inverse[Registers];
    for (int r = 0; r < Registers; ++r) {
        modulus[r] = load(p + 4 * r);
        inverse[r] = _mm256_div_pd(_mm256_set1_pd(1.0), modulus[r]);
    }
    for (int c = 0; c < Chains; ++c) {
        const Times times = chains[0]->times[c];
        __m256d x[Registers], acc[Registers];
        __m256i e[Registers];
        for (int r = 0; r < Registers; ++r) {
            x[r] = times == Times::Double  ? _mm256_set1_pd(2.0)
                   : times == Times::Halve ? _mm256_mul_pd(_mm256_add_pd(modulus[r], _mm256_set1_pd(1.0)),
                                                           _mm256_set1_pd(0.5))
                                           : ExactDoubles::mulModUnreduced(load(bases[c] + 4 * r),
                                                                           load(fromForm + 4 * r), modulus[r],
                                                                           inverse[r]);
            acc[r] = _mm256_set1_pd(1.0);
            e[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(exponents[c] + 4 * r));
        }
        const int bits = Montgomery::bitLength(all[c]);
        for (int bit = 0; bit < bits; ++bit) {
            const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(uint64_t{1} << bit));
            for (int r = 0; r < Registers; ++r) {
                const __m256d product = ExactDoubles::mulModUnreduced(acc[r], x[r], modulus[r], inverse[r]);
                const __m256i set = _mm256_cmpeq_epi64(_mm256_and_si256(e[r], mask), mask);
                acc[r] = _mm256_blendv_pd(acc[r], product, _mm256_castsi256_pd(set));
                x[r] = ExactDoubles::mulModUnreduced(x[r], x[r], modulus[r], inverse[r]);
            }
        }
        for (int r = 0; r < Registers; ++r) {
            const __m256d power = ExactDoubles::mulModUnreduced(acc[r], load(toForm + 4 * r), modulus[r], inverse[r]);
            _mm256_store_si256(reinterpret_cast<__m256i*>(bases[c] + 4 * r),
                               ExactDoubles::toInteger(ExactDoubles::reduced(power, modulus[r])));
        }
    }
    for (uint32_t i = 0; i < lanes; ++i)
        for (int c = 0; c < Chains; ++c) chains[i]->powers[c] = bases[c][i];
}

}  // namespace

void lanePowersAvx2(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    switch (mostChains(chains, lanes)) {
        case 1: powers<1>(mods, chains, lanes); break;
        case 2: powers<2>(mods, chains, lanes); break;
        case 3: powers<3>(mods, chains, lanes); break;
        default: powers<4>(mods, chains, lanes); break;
    }
}

}  // namespace FixedK
