// Residues of a block of primes: 2^-n through the kernel's many-modulus
// path, and the residues of the other families (general base, progressions,
// primorials) on the portable Montgomery arithmetic, each prime independent
// of the others.
#include "kernel/ResidueBlock.h"

#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"
#include "kernel/Pow2Batch.h"

namespace ResidueBlock {

using Montgomery::Modulus;

static_assert(Width == Pow2Batch::Group, "a block is one group of the kernel's lanes");

void invPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    if (count > 0) ModKernel::invPow2Many(p, r, static_cast<size_t>(count), n);
}

void halfOneMinusPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    halfOneMinusPowBase(p, r, count, 2, n);
}

void halfOneMinusPowBase(const uint64_t* p, uint64_t* r, int count, uint32_t base, uint32_t n) {
    const uint64_t c = (base & 1) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        Modulus mont(p[i]);
        uint64_t y = mont.powPlain(base, n);
        // t = c - b^n mod p, then halved; a zero class is written as p so that
        // the first member lies in [1, p].
        uint64_t cm = c % p[i];
        uint64_t t = cm >= y ? cm - y : cm + p[i] - y;
        uint64_t w = Montgomery::halve(t, p[i]);
        r[i] = w == 0 ? p[i] : w;
    }
}

void baseInverse(const uint64_t* p, uint64_t* r, uint64_t* binv, int count, uint32_t base,
                 uint32_t n, const uint32_t* table, uint64_t tableLimit) {
    // The closed form divides p*t + 1 exactly by b: shift out the factors 2 of
    // b, then multiply by the inverse of its odd part modulo 2^64.
    if (base == 0) table = nullptr;
    const int twos = base == 0 ? 0 : __builtin_ctz(base);
    const uint64_t oddInverse = base == 0 ? 0 : Montgomery::inverse64(base >> twos);
    for (int i = 0; i < count; ++i) {
        Modulus mont(p[i]);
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
    Modulus monts[Width];
    uint64_t x[Width];
    for (int i = 0; i < count; ++i) {
        monts[i] = Modulus(p[i]);
        x[i] = 1;
    }
    for (int f = 0; f < factorCount; ++f) {
        const Montgomery::u128 factor = factors[f];
        for (int i = 0; i < count; ++i) x[i] = monts[i].reduce(x[i] * factor);
    }
    for (int i = 0; i < count; ++i) {
        const Modulus& mont = monts[i];
        // pow of the form of 2^64 gives the form of 2^(64*factorCount).
        uint64_t scale = mont.from(mont.pow(mont.to(mont.one), static_cast<uint64_t>(factorCount)));
        r[i] = Montgomery::mulModDiv(x[i], scale, p[i]);
    }
}

void primorialInverse(const uint64_t* p, uint64_t* r, int count) {
    for (int i = 0; i < count; ++i) r[i] = r[i] == 0 ? 0 : Modulus(p[i]).inverseFermat(r[i]);
}

void primorialProgression(const uint64_t* p, uint64_t* r, int count) {
    for (int i = 0; i < count; ++i) {
        uint64_t t = p[i] + 1 - r[i];
        if (t & 1) t += p[i];
        r[i] = t >> 1;
    }
}

}  // namespace ResidueBlock
