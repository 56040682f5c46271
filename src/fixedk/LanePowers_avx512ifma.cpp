// The lane powers on AVX-512 IFMA: sixteen primes in the lanes of two
// registers, each chain of all sixteen in its two registers, squared and multiplied bit by bit
// from the top with the lane's exponent bit choosing by a mask.
//
// Below 2^50 the products are Montgomery products with R = 2^52: with
// a*b = hi*2^52 + lo and m = lo*(-p^-1) mod 2^52, lo + lo52(m*p) is 0 or
// 2^52, so (a*b + m*p)/2^52 = hi + hi52(m*p) + carry, below 2p, and an
// unsigned minimum with that less p ends it.  The values come in and go out
// in the Montgomery form of R = 2^64: x*2^64 is brought to x*2^52 by twelve
// halvings and back by twelve doublings, all modulo p.
//
// Below 2^62 (the wide routine) each value is two 52-bit limbs, a 64-bit
// lane split as x = x1*2^52 + x0, and the products are Montgomery products
// with R = 2^104, reduced one limb at a time by subtraction: m0 = c0*p^-1
// (mod 2^52) makes the lowest column of a*b - m0*p vanish, m1 does the same
// for the next (its borrow moves up by an arithmetic shift), and what is
// left, (a*b - m*p)/2^104, lies between -p and p, so one unsigned minimum
// with that plus p folds it.  Values come in by forty doublings (x*2^64 to
// x*2^104) and go out by a product with 2^64 mod p.
//
// Either way the powers are the fully reduced numbers the portable routine
// gives.
// GCC 12 takes the intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "fixedk/BabyWalk.h"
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

// Doubling and halving need only p and 1, which both kinds of lanes hold.
template <typename Moduli>
inline __m512i twice(__m512i x, const Moduli& m) {
    const __m512i y = _mm512_add_epi64(x, x);
    return _mm512_min_epu64(y, _mm512_sub_epi64(y, m.p));
}

template <typename Moduli>
inline __m512i halve(__m512i x, const Moduli& m) {
    const __mmask8 odd = _mm512_test_epi64_mask(x, m.one);
    return _mm512_srli_epi64(_mm512_mask_add_epi64(x, odd, x, m.p), 1);
}


// The wide lanes' moduli: p whole, its high limb, p^-1 mod 2^52.
struct WideModuli {
    __m512i p;
    __m512i highP;
    __m512i inverse;
    __m512i one;
    __m512i zero;
};

// a*b*2^-104 mod p for a, b < p < 2^63 (limbs as above; a madd uses the
// low 52 bits of its operands, so a itself serves as a0).
inline __m512i wideProduct(__m512i a, __m512i b, const WideModuli& m) {
    const __m512i a1 = _mm512_srli_epi64(a, 52), b1 = _mm512_srli_epi64(b, 52);
    const __m512i z = m.zero;
    const __m512i c0 = _mm512_madd52lo_epu64(z, a, b);
    __m512i c1 = _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(_mm512_madd52hi_epu64(z, a, b), a, b1), a1, b);
    const __m512i c2 = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(_mm512_madd52hi_epu64(z, a, b1), a1, b), a1, b1);
    const __m512i m0 = _mm512_madd52lo_epu64(z, c0, m.inverse);
    c1 = _mm512_sub_epi64(c1, _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(z, m0, m.p), m0, m.highP));
    const __m512i m1 = _mm512_madd52lo_epu64(z, c1, m.inverse);
    const __m512i taken = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(_mm512_madd52hi_epu64(z, m0, m.highP), m1, m.p),
                                                m1, m.highP);
    const __m512i top = _mm512_madd52hi_epu64(z, m1, m.highP);
    const __m512i r = _mm512_sub_epi64(_mm512_add_epi64(_mm512_sub_epi64(c2, taken), _mm512_srai_epi64(c1, 52)),
                                       _mm512_slli_epi64(top, 52));
    return _mm512_min_epu64(r, _mm512_add_epi64(r, m.p));
}

constexpr int WideShift = 104 - 64;

// The 52-bit lanes' arithmetic: values come into the form of R = 2^52 by
// twelve halvings and leave it by twelve doublings.
struct NarrowLanes {
    LaneModuli m;
    NarrowLanes(__m512i p, __m512i inverse64, __m512i)
        : m{p, _mm512_and_si512(_mm512_sub_epi64(_mm512_setzero_si512(), inverse64),
                                _mm512_set1_epi64((int64_t{1} << 52) - 1)),
            _mm512_set1_epi64(1), _mm512_setzero_si512()} {}
    __m512i enter(__m512i x) const {
        for (int s = 0; s < FormShift; ++s) x = halve(x, m);
        return x;
    }
    __m512i leave(__m512i x) const {
        for (int s = 0; s < FormShift; ++s) x = twice(x, m);
        return x;
    }
    __m512i times(__m512i a, __m512i b) const { return product(a, b, m); }
    __m512i doubled(__m512i x) const { return twice(x, m); }
    __m512i halved(__m512i x) const { return halve(x, m); }
};

// The two-limb lanes' arithmetic: values come into the form of R = 2^104 by
// forty doublings and leave it by a product with 2^64 mod p.
struct WideLanes {
    WideModuli m;
    __m512i unit;  // 2^64 mod p
    WideLanes(__m512i p, __m512i inverse64, __m512i one)
        : m{p, _mm512_srli_epi64(p, 52), _mm512_and_si512(inverse64, _mm512_set1_epi64((int64_t{1} << 52) - 1)),
            _mm512_set1_epi64(1), _mm512_setzero_si512()},
          unit(one) {}
    __m512i enter(__m512i x) const {
        for (int s = 0; s < WideShift; ++s) x = twice(x, m);
        return x;
    }
    __m512i leave(__m512i x) const { return wideProduct(x, unit, m); }
    __m512i times(__m512i a, __m512i b) const { return wideProduct(a, b, m); }
    __m512i doubled(__m512i x) const { return twice(x, m); }
    __m512i halved(__m512i x) const { return halve(x, m); }
};

// Every chain of the lanes in Registers registers of eight, in the lanes'
// arithmetic (NarrowLanes or WideLanes).
template <typename Arithmetic, int Chains>
void powers(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    constexpr int Registers = PowerLanes / 8;
    alignas(64) uint64_t p[PowerLanes], inverse[PowerLanes], one[PowerLanes];
    alignas(64) uint64_t bases[Chains][PowerLanes], exponents[Chains][PowerLanes];
    uint64_t all = 0;
    for (uint32_t i = 0; i < PowerLanes; ++i) {
        const uint32_t from = i < lanes ? i : 0;  // spare lanes repeat the first
        p[i] = mods[from]->p;
        inverse[i] = mods[from]->inv;
        one[i] = mods[from]->one;
        for (int c = 0; c < Chains; ++c) {
            bases[c][i] = chains[from]->bases[c];
            exponents[c][i] = chains[from]->exponents[c];
            all |= exponents[c][i];
        }
    }
    const Arithmetic a[Registers] = {
        Arithmetic(_mm512_load_si512(p), _mm512_load_si512(inverse), _mm512_load_si512(one)),
        Arithmetic(_mm512_load_si512(p + 8), _mm512_load_si512(inverse + 8), _mm512_load_si512(one + 8))};
    static_assert(Registers == 2, "two registers of lanes");
    __m512i x[Chains][Registers], acc[Chains][Registers], e[Chains][Registers];
    for (int r = 0; r < Registers; ++r) {
        const __m512i unit = a[r].enter(_mm512_load_si512(one + 8 * r));
        for (int c = 0; c < Chains; ++c) {
            x[c][r] = a[r].enter(_mm512_load_si512(bases[c] + 8 * r));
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
                const __m512i square = a[r].times(acc[c][r], acc[c][r]);
                const __m512i next = times[c] == Times::Double  ? a[r].doubled(square)
                                     : times[c] == Times::Halve ? a[r].halved(square)
                                                                : a[r].times(square, x[c][r]);
                acc[c][r] = _mm512_mask_mov_epi64(square, _mm512_test_epi64_mask(e[c][r], mask), next);
            }
        }
    }
    for (int c = 0; c < Chains; ++c)
        for (int r = 0; r < Registers; ++r) _mm512_store_si512(bases[c] + 8 * r, a[r].leave(acc[c][r]));
    for (uint32_t i = 0; i < lanes; ++i)
        for (int c = 0; c < Chains; ++c) chains[i]->powers[c] = bases[c][i];
}


}  // namespace

void lanePowersAvx512Ifma(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    switch (mostChains(chains, lanes)) {
        case 1: powers<NarrowLanes, 1>(mods, chains, lanes); break;
        case 2: powers<NarrowLanes, 2>(mods, chains, lanes); break;
        case 3: powers<NarrowLanes, 3>(mods, chains, lanes); break;
        default: powers<NarrowLanes, 4>(mods, chains, lanes); break;
    }
}

void lanePowersAvx512IfmaWide(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    for (uint32_t i = 0; i < lanes; ++i) {
        if (mods[i]->p >= WideModulusLimit) {
            lanePowersPortable(mods, chains, lanes);
            return;
        }
    }
    switch (mostChains(chains, lanes)) {
        case 1: powers<WideLanes, 1>(mods, chains, lanes); break;
        case 2: powers<WideLanes, 2>(mods, chains, lanes); break;
        case 3: powers<WideLanes, 3>(mods, chains, lanes); break;
        default: powers<WideLanes, 4>(mods, chains, lanes); break;
    }
}

}  // namespace FixedK
