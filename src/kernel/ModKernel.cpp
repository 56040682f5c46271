// The single-modulus operations of the kernel and the pair forms below 2^32.
// Powers run in Montgomery form; isolated products take one 128/64 division.
// Every operation returns the exact residue in the range its header states.
#include "kernel/ModKernel.h"

#include "kernel/PrimeSource.h"
#include "kernel/Montgomery.h"

namespace ModKernel {

namespace {

// a mod p in [0, p) for any signed a.
uint64_t reduceSigned(int64_t a, uint64_t p) {
    if (a >= 0) return static_cast<uint64_t>(a) % p;
    uint64_t r = (0 - static_cast<uint64_t>(a)) % p;  // |a| mod p
    return r == 0 ? 0 : p - r;
}

// Extended Euclid for a prime p and a not divisible by p; 0 when gcd != 1.
uint64_t inverseEuclid(uint64_t a, uint64_t p) {
    uint64_t r0 = p, r1 = a % p;
    int64_t s0 = 0, s1 = 1;
    while (r1 != 0) {
        uint64_t q = r0 / r1;
        uint64_t r2 = r0 - q * r1;
        int64_t s2 = s0 - static_cast<int64_t>(q) * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    if (r0 != 1) return 0;
    return s0 < 0 ? static_cast<uint64_t>(s0 + static_cast<int64_t>(p)) : static_cast<uint64_t>(s0);
}

}  // namespace

void useRounding(bool down) { RoundingMode = down ? 1 : 0; }

uint64_t mulMod(int64_t a, int64_t b, uint64_t p) {
    uint64_t x = reduceSigned(a, p);
    uint64_t y = reduceSigned(b, p);
    return Montgomery::mulModDiv(x, y, p);
}

uint64_t mulPowBase(uint32_t base, uint32_t e, uint64_t A, uint64_t p) {
    uint64_t b = base % p;
    if (b == 0) return 0;
    Montgomery::Modulus m(p);
    uint64_t power = m.pow(m.to(b), e);
    return m.from(m.mul(power, m.to(A)));
}

uint64_t inverseMod(uint64_t a, uint64_t p) {
    if (p < SmallPrimeSquare) return inverseEuclid(a, p);
    Montgomery::Modulus m(p);
    return m.inverseFermat(a);
}

uint64_t invPow2(uint32_t e, uint32_t /*mask*/, uint64_t p) {
    uint64_t r;
    Montgomery::invPow2Lockstep<1>(&p, &r, e);
    return r;
}

uint32_t pow2Times(uint32_t K, uint32_t e, uint64_t p) {
    Montgomery::Modulus m(p);
    return static_cast<uint32_t>(Montgomery::mulModDiv(m.pow2(e), K % p, p));
}

}  // namespace ModKernel
