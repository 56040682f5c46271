// Residues of a block of primes: the choice of lane kernel for 2^-n, and the
// residues of the other families (general base, progressions, primorials) on
// the portable Montgomery arithmetic, each prime independent of the others.
#include "kernel/ResidueBlock.h"

#include <algorithm>

#include "kernel/ResidueArith.h"
#include "kernel/ResidueLanes.h"

namespace ResidueBlock {
namespace {

using ResidueArith::Mont;

Lanes detectLanes() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512ifma") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return Lanes::Avx512Ifma;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        return Lanes::Avx512;
    if (__builtin_cpu_supports("avx2")) return Lanes::Avx2;
    return Lanes::Portable;
}

Lanes& current() {
    static Lanes chosen = detectLanes();
    return chosen;
}

using Kernel = void (*)(const uint64_t*, uint64_t*, int, uint32_t);

Kernel narrowKernel() {
    switch (current()) {
        case Lanes::Avx512Ifma:
        case Lanes::Avx512: return ResidueLanes::invPow2NarrowAvx512;
        case Lanes::Avx2: return ResidueLanes::invPow2NarrowAvx2;
        case Lanes::Portable: break;
    }
    return ResidueLanes::invPow2NarrowPortable;
}

uint64_t largest(const uint64_t* p, int count) { return *std::max_element(p, p + count); }

}  // namespace

Lanes bestLanes() { return detectLanes(); }
Lanes lanes() { return current(); }
bool canRun(Lanes which) { return static_cast<int>(which) <= static_cast<int>(bestLanes()); }
void forceLanes(Lanes which) {
    if (canRun(which)) current() = which;
}
const char* lanesName(Lanes which) {
    switch (which) {
        case Lanes::Avx512Ifma: return "AVX-512 IFMA";
        case Lanes::Avx512: return "AVX-512";
        case Lanes::Avx2: return "AVX2";
        case Lanes::Portable: break;
    }
    return "portable";
}

void invPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    if (count <= 0) return;
    if (n == 0) {
        for (int i = 0; i < count; ++i) r[i] = 1 % p[i];
        return;
    }
    uint64_t top = largest(p, count);
    if (top < (uint64_t{1} << 32)) {
        narrowKernel()(p, r, count, n);
    } else if (top < (uint64_t{1} << 52) && current() == Lanes::Avx512Ifma) {
        ResidueLanes::invPow2WideIfma(p, r, count, n);
    } else {
        ResidueLanes::invPow2WidePortable(p, r, count, n);
    }
}

void halfOneMinusPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    halfOneMinusPowBase(p, r, count, 2, n);
}

void halfOneMinusPowBase(const uint64_t* p, uint64_t* r, int count, uint32_t base, uint32_t n) {
    const uint64_t c = (base & 1) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        Mont mont(p[i]);
        uint64_t y = mont.powPlain(base, n);
        // t = c - b^n mod p, then halved; a zero class is written as p so that
        // the first member lies in [1, p].
        uint64_t cm = c % p[i];
        uint64_t t = cm >= y ? cm - y : cm + p[i] - y;
        uint64_t w = ResidueArith::halve(t, p[i]);
        r[i] = w == 0 ? p[i] : w;
    }
}

void baseInverse(const uint64_t* p, uint64_t* r, uint64_t* binv, int count, uint32_t base,
                 uint32_t n, const uint32_t* table, uint64_t tableLimit) {
    // The closed form divides p*t + 1 exactly by b: shift out the factors 2 of
    // b, then multiply by the inverse of its odd part modulo 2^64.
    if (base == 0) table = nullptr;
    const int twos = base == 0 ? 0 : __builtin_ctz(base);
    const uint64_t oddInverse = base == 0 ? 0 : ResidueArith::inverse2_64(base >> twos);
    for (int i = 0; i < count; ++i) {
        Mont mont(p[i]);
        uint64_t bi;
        if (table != nullptr && p[i] <= tableLimit) {
            uint32_t t = table[p[i] % base];
            bi = t == 0 ? 0 : ((p[i] * t + 1) >> twos) * oddInverse;
        } else {
            bi = mont.inverseFermat(base % p[i]);
        }
        binv[i] = bi;
        r[i] = bi == 0 ? 0 : (n == 1 ? bi : mont.powPlain(bi, n));
    }
}

void productMod(const uint64_t* p, uint64_t* r, int count, const uint64_t* factors,
                int factorCount) {
    // x*F*2^-64 per factor, all primes in lockstep; the factor 2^-64 that every
    // step adds is undone at the end by one product with 2^(64*factorCount).
    Mont monts[Width];
    uint64_t x[Width];
    for (int i = 0; i < count; ++i) {
        monts[i] = Mont(p[i]);
        x[i] = 1;
    }
    for (int f = 0; f < factorCount; ++f) {
        const ResidueArith::u128 factor = factors[f];
        for (int i = 0; i < count; ++i) x[i] = monts[i].reduce(x[i] * factor);
    }
    for (int i = 0; i < count; ++i) {
        const Mont& mont = monts[i];
        // pow of the form of 2^64 gives the form of 2^(64*factorCount).
        uint64_t scale = mont.from(mont.pow(mont.to(mont.one), static_cast<uint64_t>(factorCount)));
        r[i] = ResidueArith::mulModPlain(x[i], scale, p[i]);
    }
}

void primorialInverse(const uint64_t* p, uint64_t* r, int count) {
    for (int i = 0; i < count; ++i) r[i] = r[i] == 0 ? 0 : Mont(p[i]).inverseFermat(r[i]);
}

void primorialProgression(const uint64_t* p, uint64_t* r, int count) {
    for (int i = 0; i < count; ++i) {
        uint64_t t = p[i] + 1 - r[i];
        if (t & 1) t += p[i];
        r[i] = t >> 1;
    }
}

}  // namespace ResidueBlock
