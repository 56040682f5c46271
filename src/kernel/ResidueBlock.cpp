// Residues of a block of primes, every family through the kernel's
// many-modulus paths, each prime independent of the others.
#include "kernel/ResidueBlock.h"

#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"
#include "kernel/Pow2Batch.h"

namespace ResidueBlock {

static_assert(Width == Pow2Batch::Group && Width == BaseBatch::Group, "a block is one group of the kernel's lanes");

void invPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    if (count > 0) ModKernel::invPow2Many(p, r, static_cast<size_t>(count), n);
}

void halfOneMinusPow2(const uint64_t* p, uint64_t* r, int count, uint32_t n) {
    halfOneMinusPowBase(p, r, count, 2, n);
}

void halfOneMinusPowBase(const uint64_t* p, uint64_t* r, int count, uint32_t base, uint32_t n) {
    if (count <= 0) return;
    ModKernel::powBaseMany(p, r, static_cast<size_t>(count), base, n);
    const uint64_t c = (base & 1) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        // t = c - b^n mod p, then halved; a zero class is written as p so that
        // the first member lies in [1, p].
        const uint64_t y = r[i], cm = c % p[i];
        const uint64_t t = cm >= y ? cm - y : cm + p[i] - y;
        const uint64_t w = Montgomery::halve(t, p[i]);
        r[i] = w == 0 ? p[i] : w;
    }
}

void baseInverse(const uint64_t* p, uint64_t* r, uint64_t* binv, int count, uint32_t base,
                 uint32_t n, const uint32_t* table, uint64_t tableLimit) {
    if (count <= 0) return;
    const BaseBatch::BaseConstants c{base, n, table, tableLimit};
    ModKernel::inverseBasePowerMany(p, r, binv, static_cast<size_t>(count), c);
}

void productMod(const uint64_t* p, uint64_t* r, int count, const BaseBatch::Factors& factors) {
    if (count > 0) ModKernel::productModMany(p, r, static_cast<size_t>(count), factors);
}

void primorialInverse(const uint64_t* p, uint64_t* r, int count) {
    if (count > 0) ModKernel::inverseMany(p, r, static_cast<size_t>(count));
}

void primorialProgression(const uint64_t* p, uint64_t* r, int count) {
    for (int i = 0; i < count; ++i) {
        uint64_t t = p[i] + 1 - r[i];
        if (t & 1) t += p[i];
        r[i] = t >> 1;
    }
}

}  // namespace ResidueBlock
