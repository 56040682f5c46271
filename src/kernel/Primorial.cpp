// The product tables of the primorial forms and their residues.  The
// primorial is held twice: as 48-bit limbs (one Horner step per limb, for
// any modulus) and as factors below 2^31 (one short product per factor, for
// the pairs of moduli below 2^32).  k given as a product of factors is packed
// the same way into products below 2^61.  The residues run in Montgomery
// form over several independent chains, so the multiplier never waits for
// the previous step.
#include <cmath>

#include "core/Tables.h"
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

// The LP and LM types in primorial mode use (1/2)*k*n#, so their product
// leaves 2 out.  PlusFive and PlusSeven leave 5 or 7 out of the product.
std::vector<uint32_t> primorialPrimes(uint32_t n, SieveMode mode) {
    if (SmallPrimeTable[0] != 3) Tables::build();
    std::vector<uint32_t> primes;
    if (!halvesPrimorial(mode)) primes.push_back(2);
    for (int i = 0; i < SmallPrimeCount; ++i) {
        const uint32_t q = static_cast<uint32_t>(SmallPrimeTable[i]);
        if (q > n) break;
        if ((q == 5 && (mode & Mode::PlusFive)) || (q == 7 && (mode & Mode::PlusSeven))) continue;
        primes.push_back(q);
    }
    return primes;
}

void buildPrimorial(uint32_t n, SieveMode mode) {
    const std::vector<uint32_t> primes = primorialPrimes(n, mode);
    const bool even = !primes.empty() && primes.front() == 2;
    PrimorialLimbs.assign(1, even ? 2 : 1);
    PrimorialFactors.assign(1, even ? 2 : 1);
    PrimorialLog = even ? std::log(2.0) : 0.0;

    // The limbs take the odd primes several at a time, largest first (a
    // multiplier below 2^62 keeps limb*multiplier + carry within 128 bits).
    uint64_t multiplier = 1;
    for (auto it = primes.rbegin(); it != primes.rend() - (even ? 1 : 0); ++it) {
        const uint64_t q = *it;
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

void packFactors(const std::vector<uint64_t>& factors) {
    FactorProducts.assign(1, 1);
    PrimorialLog = 0.0;
    for (auto it = factors.rbegin(); it != factors.rend(); ++it) {
        uint64_t f = *it;
        if (f == 0) continue;
        PrimorialLog += std::log(static_cast<double>(f));
        packInto(FactorProducts, f, (uint64_t{1} << 61) - 1);
    }
}

// Horner from the top limb in four interleaved chains over four runs of
// limbs, combined with their weights 2^(48*start) at the end.  A step is
// x*2^48 + limb as one Montgomery reduction of x*(2^48 R) + limb*R.
uint64_t primorialMod(uint64_t p) {
    const std::vector<uint64_t>& limbs = PrimorialLimbs;
    size_t n = limbs.size();
    if (n < 16 || !(p & 1) || p < 3) {
        uint64_t x = 0;
        for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) x = Montgomery::mod128(x >> 16, (x << 48) | *it, p);
        return x;
    }
    constexpr int Chains = 4;
    Montgomery::Modulus m(p);
    uint64_t radix = m.to(uint64_t{1} << 48), one = m.one;
    size_t len = (n + Chains - 1) / Chains;
    uint64_t x[Chains] = {};
    for (size_t j = len; j-- > 0;) {
        for (int c = 0; c < Chains; ++c) {
            size_t index = c * len + j;
            uint64_t limb = index < n ? limbs[index] : 0;
            x[c] = m.reduce(static_cast<Montgomery::u128>(x[c]) * radix + static_cast<Montgomery::u128>(limb) * one);
        }
    }
    uint64_t sum = 0;
    for (int c = 0; c < Chains; ++c) {
        uint64_t weighted = Montgomery::mulModDiv(x[c], m.pow2(static_cast<uint32_t>(48 * c * len)), p);
        sum = sum >= p - weighted ? sum - (p - weighted) : sum + weighted;
    }
    return sum;
}

}  // namespace ModKernel
