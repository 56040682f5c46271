// The single-modulus operations of the kernel.  Powers run in Montgomery
// form; isolated products take one 128/64 division.
// Every operation returns the exact residue in the range its header states.
#include "kernel/ModKernel.h"

#include "kernel/Montgomery.h"

namespace ModKernel {

namespace {

// a mod p in [0, p) for any signed a.
uint64_t reduceSigned(int64_t a, uint64_t p) {
    if (a >= 0) return static_cast<uint64_t>(a) % p;
    uint64_t r = (0 - static_cast<uint64_t>(a)) % p;  // |a| mod p
    return r == 0 ? 0 : p - r;
}

}  // namespace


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

}  // namespace ModKernel
