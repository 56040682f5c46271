// The lane powers on AVX-512 IFMA: sixteen primes in the lanes of two
// registers, each chain of all sixteen in its two registers, squared and multiplied bit by bit
// from the top with the lane's exponent bit choosing by a mask.  The products
// are Montgomery products with R = 2^52 for p < 2^50: with a*b = hi*2^52 + lo
// and m = lo*(-p^-1) mod 2^52, lo + lo52(m*p) is 0 or 2^52, so
// (a*b + m*p)/2^52 = hi + hi52(m*p) + carry, below 2p, and an unsigned minimum
// with that less p ends it.  The values come in and go out in the Montgomery
// form of R = 2^64: x*2^64 is brought to x*2^52 by twelve halvings and back by
// twelve doublings, all modulo p, so the powers are the fully reduced numbers
// the portable routine gives.
// GCC 12 takes the intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <algorithm>

#include "fixedk/LanePowers.h"

namespace FixedK {
namespace {

constexpr int FormShift = 64 - 52;

struct LaneModuli {
    __m512i p;
    __m512i negInverse;  // -p^-1 mod 2^52
    __m512i one;         // the constant 1, for the odd test
    __m512i zero;
};

inline __m512i product(__m512i a, __m512i b, const LaneModuli& m) {
    const __m512i lo = _mm512_madd52lo_epu64(m.zero, a, b);
    const __m512i hi = _mm512_madd52hi_epu64(m.zero, a, b);
    const __m512i q = _mm512_madd52lo_epu64(m.zero, lo, m.negInverse);
    const __m512i carry = _mm512_srli_epi64(_mm512_madd52lo_epu64(lo, q, m.p), 52);
    const __m512i r = _mm512_add_epi64(_mm512_madd52hi_epu64(hi, q, m.p), carry);
    return _mm512_min_epu64(r, _mm512_sub_epi64(r, m.p));
}

inline __m512i twice(__m512i x, const LaneModuli& m) {
    const __m512i y = _mm512_add_epi64(x, x);
    return _mm512_min_epu64(y, _mm512_sub_epi64(y, m.p));
}

inline __m512i halve(__m512i x, const LaneModuli& m) {
    const __mmask8 odd = _mm512_test_epi64_mask(x, m.one);
    return _mm512_srli_epi64(_mm512_mask_add_epi64(x, odd, x, m.p), 1);
}

// Every chain of the lanes in Registers registers of eight.
template <int Chains>
void powers(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    constexpr int Registers = PowerLanes / 8;
    alignas(64) uint64_t p[PowerLanes], negInverse[PowerLanes], one[PowerLanes];
    alignas(64) uint64_t bases[Chains][PowerLanes], exponents[Chains][PowerLanes];
    uint64_t all = 0;
    for (uint32_t i = 0; i < PowerLanes; ++i) {
        const uint32_t from = i < lanes ? i : 0;  // spare lanes repeat the first
        p[i] = mods[from]->p;
        negInverse[i] = (0 - mods[from]->inv) & ((uint64_t{1} << 52) - 1);
        one[i] = mods[from]->one;
        for (int c = 0; c < Chains; ++c) {
            bases[c][i] = chains[from]->bases[c];
            exponents[c][i] = chains[from]->exponents[c];
            all |= exponents[c][i];
        }
    }
    LaneModuli m[Registers];
    __m512i x[Chains][Registers], acc[Chains][Registers], e[Chains][Registers];
    for (int r = 0; r < Registers; ++r) {
        m[r].p = _mm512_load_si512(p + 8 * r);
        m[r].negInverse = _mm512_load_si512(negInverse + 8 * r);
        m[r].one = _mm512_set1_epi64(1);
        m[r].zero = _mm512_setzero_si512();
        __m512i unit = _mm512_load_si512(one + 8 * r);
        for (int c = 0; c < Chains; ++c) x[c][r] = _mm512_load_si512(bases[c] + 8 * r);
        for (int s = 0; s < FormShift; ++s) {
            unit = halve(unit, m[r]);
            for (int c = 0; c < Chains; ++c) x[c][r] = halve(x[c][r], m[r]);
        }
        for (int c = 0; c < Chains; ++c) {
            acc[c][r] = unit;
            e[c][r] = _mm512_load_si512(exponents[c] + 8 * r);
        }
    }
    Times times[Chains];
    for (int c = 0; c < Chains; ++c) times[c] = chains[0]->times[c];
    for (int bit = Montgomery::bitLength(all) - 1; bit >= 0; --bit) {
        const __m512i mask = _mm512_set1_epi64(static_cast<long long>(uint64_t{1} << bit));
        for (int c = 0; c < Chains; ++c) {
            for (int r = 0; r < Registers; ++r) {
                const __m512i square = product(acc[c][r], acc[c][r], m[r]);
                const __m512i next = times[c] == Times::Double  ? twice(square, m[r])
                                     : times[c] == Times::Halve ? halve(square, m[r])
                                                                : product(square, x[c][r], m[r]);
                acc[c][r] = _mm512_mask_mov_epi64(square, _mm512_test_epi64_mask(e[c][r], mask), next);
            }
        }
    }
    for (int c = 0; c < Chains; ++c) {
        for (int r = 0; r < Registers; ++r) {
            for (int s = 0; s < FormShift; ++s) acc[c][r] = twice(acc[c][r], m[r]);
            _mm512_store_si512(bases[c] + 8 * r, acc[c][r]);
        }
    }
    for (uint32_t i = 0; i < lanes; ++i)
        for (int c = 0; c < Chains; ++c) chains[i]->powers[c] = bases[c][i];
}

}  // namespace

void lanePowersAvx512Ifma(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < lanes; ++i) count = std::max(count, chains[i]->count);
    switch (count) {
        case 1: powers<1>(mods, chains, lanes); break;
        case 2: powers<2>(mods, chains, lanes); break;
        case 3: powers<3>(mods, chains, lanes); break;
        default: powers<4>(mods, chains, lanes); break;
    }
}

}  // namespace FixedK
