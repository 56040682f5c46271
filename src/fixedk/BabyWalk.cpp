// The portable walks and the choice of walk from CPUID.
#include "fixedk/BabyWalk.h"

#include "kernel/Montgomery.h"
#include "kernel/ModKernel.h"

namespace FixedK {
namespace {
// Scalar versions of the two baby walks, plus the selection of the function table that the
// searches call through. A walk tests the current value of each chain in the presence filter
// before advancing it, so the starting values count as step 0. useWalkPath stores a forced path
// that chosenWalks reads when called, so a Walks table taken earlier keeps its old functions. The
// vector multiplication walks also come back to multiplyWalkPortable when p is too large for their
// lanes.
WalkPath forced = WalkPath::Best;

// Must index exactly as GiantTable::insert does: bits 5 to 17 of y pick the word, bits 0 to 4 the
// bit. For y = 100 that is word 3, bit 4. Values that agree in their low 18 bits share a bit, so a
// hit still needs the scan of the giant values.
inline bool present(const uint32_t* presence, uint64_t y) {
    return (presence[(y >> 5) & PresenceWordMask] >> (y & 31)) & 1u;
}

// The path the walks come from: the forced one, or the best the processor runs.
WalkPath currentPath() {
    if (forced != WalkPath::Best) return forced;
    // Detected once, on the first call without a forced path, and kept for the rest of the run.
    static const WalkPath best = ModKernel::canUsePath(KernelPath::Avx512Ifma) ? WalkPath::Avx512Ifma
                                 : ModKernel::canUsePath(KernelPath::Avx512)   ? WalkPath::Avx512
                                 : ModKernel::canUsePath(KernelPath::Avx2)     ? WalkPath::Avx2
                                                                               : WalkPath::Portable;
    return best;
}

// The chains in registers: each step tests every chain's value in the filter
// (the hits, when any, chain by chain) and then advances every chain.
template <uint32_t Chains, typename Advance>
size_t walkChains(const uint32_t* presence, const uint64_t* starts, uint32_t steps, BabyHit* hits, Advance advance) {
    uint64_t y[Chains];
    for (uint32_t c = 0; c < Chains; ++c) y[c] = starts[c];
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        bool any = false;
        for (uint32_t c = 0; c < Chains; ++c) any |= present(presence, y[c]);
        if (any) [[unlikely]] {
            // With steps = 100, chain 2 at step 5 is reported as baby index 205.
            for (uint32_t c = 0; c < Chains; ++c)
                if (present(presence, y[c])) hits[count++] = {c * steps + s, y[c]};
        }
        for (uint32_t c = 0; c < Chains; ++c) y[c] = advance(y[c]);
    }
    return count;
}
}  // namespace

size_t babyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint32_t base, BabyHit* hits) {
    return walkChains<AdditionChains>(presence, starts, steps, hits, [=](uint64_t y) {
        uint64_t sum = y;
        // Needs y < p on entry. For base 3, y = 5, p = 7 the sum goes 5, 3, 1, and 15 mod 7 is 1.
        for (uint32_t a = 1; a < base; ++a) {
            sum += y;  // both below p < 2^63
            if (sum >= p) sum -= p;
        }
        return sum;
    });
}

size_t multiplyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                            uint64_t step, uint64_t quotient, BabyHit* hits) {
    return walkChains<MultiplicationChains>(presence, starts, steps, hits, [=](uint64_t y) {
        const uint64_t q = static_cast<uint64_t>((static_cast<Montgomery::u128>(y) * quotient) >> 64);
        const uint64_t r = y * step - q * p;  // below 2p, so exact modulo 2^64
        // The truncated quotient can be one too small: for y = 3, step = 3, p = 9, q is 0 and r is
        // 9, which this subtraction brings to 0.
        return r >= p ? r - p : r;
    });
}

uint64_t shoupQuotient(uint64_t step, uint64_t p) {
    // step < p keeps the quotient below 2^64.
    uint64_t quotient = 0;
#if defined(__x86_64__)
    uint64_t remainder;
    // Divides the 128-bit value step:0 by p; a quotient that does not fit in 64 bits raises a
    // divide fault, so step < p is a hard precondition.
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(uint64_t{0}), "d"(step), "rm"(p) : "cc");
    (void)remainder;
#else
    quotient = static_cast<uint64_t>((static_cast<Montgomery::u128>(step) << 64) / p);
#endif
    return quotient;
}

bool useWalkPath(WalkPath path) {
    if (path == WalkPath::Avx2 && !ModKernel::canUsePath(KernelPath::Avx2)) return false;
    if (path == WalkPath::Avx512 && !ModKernel::canUsePath(KernelPath::Avx512)) return false;
    if (path == WalkPath::Avx512Ifma && !ModKernel::canUsePath(KernelPath::Avx512Ifma)) return false;
    // Passing Best lifts an earlier forcing and returns to detection.
    forced = path;
    return true;
}

Walks chosenWalks() {
    Walks walks;
    const WalkPath path = currentPath();
    // wideMultiplication and widePowers are not set here, so they keep their portable defaults.
    if (path == WalkPath::Avx2 || path == WalkPath::Avx512) {
        walks.addition = path == WalkPath::Avx2 ? babyWalkAvx2 : babyWalkAvx512;
        walks.multiplication = multiplyWalkAvx2;
        walks.giants = giantWalkAvx2;
        walks.giantRows = giantRowsAvx2;
        walks.scan = giantScanAvx2;
        walks.powers = lanePowersAvx2;
        return walks;
    }
    if (path == WalkPath::Avx512Ifma) {
        walks.addition = babyWalkAvx512;
        walks.scan = giantScanAvx2;  // every processor with AVX-512 has AVX2
        walks.giantRows = giantRowsAvx2;
        walks.multiplication = multiplyWalkAvx512Ifma;
        walks.wideMultiplication = multiplyWalkAvx512IfmaWide;
        walks.giants = giantWalkAvx512Ifma;
        walks.powers = lanePowersAvx512Ifma;
        walks.widePowers = lanePowersAvx512IfmaWide;
    }
    return walks;
}

}  // namespace FixedK
