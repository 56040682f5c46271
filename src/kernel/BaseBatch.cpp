// The portable many-modulus residues: 64-bit Montgomery arithmetic one
// modulus at a time, for any odd moduli below 2^63.  The reference of the
// vector paths, and where they send what their lanes do not take.
#include "kernel/BaseBatch.h"

#include "kernel/Montgomery.h"

namespace BaseBatch {

namespace {

using Montgomery::Modulus;

// Multiplies q into the last entry while it stays within limit, else
// appends it.
void packInto(std::vector<uint64_t>& entries, uint64_t q, uint64_t limit) {
    if (!entries.empty() && entries.back() <= limit / q)
        entries.back() *= q;
    else
        entries.push_back(q);
}

void inversePowerPortable(const uint64_t* p, uint64_t* r, uint64_t* binv, size_t count, const BaseConstants& c) {
    const TableRoute route(c);
    for (size_t i = 0; i < count; ++i) {
        const Modulus mont(p[i]);
        const uint64_t bi = c.table != nullptr && p[i] <= c.tableLimit ? route.inverse(p[i])
                                                                       : mont.inverseFermat(c.base % p[i]);
        binv[i] = bi;
        r[i] = bi == 0 ? 0 : (c.n == 1 ? bi : mont.powPlain(bi, c.n));
    }
}

void powerPortable(const uint64_t* p, uint64_t* y, size_t count, uint32_t base, uint32_t n) {
    for (size_t i = 0; i < count; ++i) y[i] = Modulus(p[i]).powPlain(base, n);
}

// x*F*2^-64 per factor, all moduli of the batch in lockstep; the factor
// 2^-64 that every step adds is undone at the end by one product with
// 2^(64*steps).
void productPortable(const uint64_t* p, uint64_t* r, size_t count, const Factors& f) {
    constexpr size_t Chunk = 32;
    const std::vector<uint64_t>& factors = f.below62;
    for (size_t at = 0; at < count; at += Chunk) {
        const size_t n = count - at < Chunk ? count - at : Chunk;
        Modulus monts[Chunk];
        uint64_t x[Chunk];
        for (size_t i = 0; i < n; ++i) {
            monts[i] = Modulus(p[at + i]);
            x[i] = 1;
        }
        for (uint64_t factor : factors)
            for (size_t i = 0; i < n; ++i) x[i] = monts[i].reduce(static_cast<Montgomery::u128>(x[i]) * factor);
        for (size_t i = 0; i < n; ++i) {
            const Modulus& mont = monts[i];
            // pow of the form of 2^64 gives the form of 2^(64*steps).
            const uint64_t scale = mont.from(mont.pow(mont.to(mont.one), factors.size()));
            r[at + i] = Montgomery::mulModDiv(x[i], scale, p[at + i]);
        }
    }
}

void inversePortable(const uint64_t* p, uint64_t* x, size_t count) {
    for (size_t i = 0; i < count; ++i) x[i] = x[i] == 0 ? 0 : Modulus(p[i]).inverseFermat(x[i]);
}

}  // namespace

Factors pack(const std::vector<uint32_t>& factors) {
    Factors f;
    for (uint32_t q : factors) {
        if (q <= 1) continue;
        packInto(f.below50, q, (uint64_t{1} << 50) - 1);
        packInto(f.below52, q, (uint64_t{1} << 52) - 1);
        packInto(f.below62, q, (uint64_t{1} << 62) - 1);
    }
    return f;
}

const Routines portable{inversePowerPortable, powerPortable, productPortable, inversePortable};

}  // namespace BaseBatch
