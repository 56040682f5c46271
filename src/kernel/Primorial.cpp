// The product tables of the primorial forms and their residues.  The
// primorial is held twice: as 48-bit limbs (one Horner step per limb, valid
// for any modulus below 2^62) and as factors below 2^31 (one short product
// per factor, cheapest for moduli below 2^32).  k given as a product of
// factors is packed the same way into products below 2^61.
#include <cmath>

#include "catalogue/SieveParams.h"
#include "control/Tables.h"
#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"

namespace ModKernel {

namespace {

constexpr uint64_t LimbMask = (uint64_t{1} << 48) - 1;

// Multiplies q into the first entry that stays within limit, or appends it.
template <typename Entry>
void packInto(std::vector<Entry>& entries, uint64_t q, uint64_t limit) {
    for (Entry& entry : entries) {
        if (entry <= limit / q) {
            entry = static_cast<Entry>(entry * q);
            return;
        }
    }
    entries.push_back(static_cast<Entry>(q));
}

void multiplyLimbs(std::vector<uint64_t>& limbs, uint64_t multiplier) {
    Montgomery::u128 carry = 0;
    for (uint64_t& limb : limbs) {
        Montgomery::u128 t = static_cast<Montgomery::u128>(limb) * multiplier + carry;
        limb = static_cast<uint64_t>(t) & LimbMask;
        carry = t >> 48;
    }
    while (carry != 0) {
        limbs.push_back(static_cast<uint64_t>(carry) & LimbMask);
        carry >>= 48;
    }
}

}  // namespace

// The LP and LM types in primorial mode (mode words 0x5D and 0x6E) use
// (1/2)*k*n#, so their product starts at 1 instead of 2.  PlusFive and
// PlusSeven leave 5 or 7 out of the product.
void buildPrimorial(uint32_t n) {
    bool halved = params.mode == 0x5D || params.mode == 0x6E;
    uint64_t first = halved ? 1 : 2;
    PrimorialLimbs.assign(1, first);
    PrimorialFactors.assign(1, static_cast<uint32_t>(first));
    PrimorialLog = halved ? 0.0 : std::log(2.0);

    // The limbs take the primes several at a time (a multiplier below 2^62
    // keeps limb*multiplier + carry within 128 bits); the value is the same.
    uint64_t multiplier = 1;
    for (int i = SmallPrimeCount - 1; i >= 0; --i) {
        uint64_t q = SmallPrimeTable[i];
        if (q > n) continue;
        if ((q == 5 && (params.mode & Mode::PlusFive)) || (q == 7 && (params.mode & Mode::PlusSeven)))
            continue;
        PrimorialLog += std::log(static_cast<double>(q));
        packInto(PrimorialFactors, q, 0x7FFFFFFF);
        if (multiplier > (uint64_t{1} << 62) / q) {
            multiplyLimbs(PrimorialLimbs, multiplier);
            multiplier = 1;
        }
        multiplier *= q;
    }
    multiplyLimbs(PrimorialLimbs, multiplier);
}

void packFactors() {
    FactorProducts.assign(1, 1);
    PrimorialLog = 0.0;
    for (auto it = params.kFactors.rbegin(); it != params.kFactors.rend(); ++it) {
        uint64_t f = *it;
        if (f == 0) continue;
        PrimorialLog += std::log(static_cast<double>(f));
        packInto(FactorProducts, f, (uint64_t{1} << 61) - 1);
    }
}

void primorialModPair(uint64_t* out0, uint64_t* out1, uint64_t p0, uint64_t p1) {
    uint64_t x0 = 1 % p0, x1 = 1 % p1;
    for (uint32_t factor : PrimorialFactors) {
        x0 = Montgomery::mulModDiv(x0, factor, p0);
        x1 = Montgomery::mulModDiv(x1, factor, p1);
    }
    *out0 = x0;
    *out1 = x1;
}

// Horner from the top limb: x*2^48 + limb, with x < p keeping the high half
// of the 112-bit value below p for the division.
uint64_t primorialMod(uint64_t p) {
    uint64_t x = 0;
    for (auto it = PrimorialLimbs.rbegin(); it != PrimorialLimbs.rend(); ++it)
        x = Montgomery::mod128(x >> 16, (x << 48) | *it, p);
    return x;
}

}  // namespace ModKernel
