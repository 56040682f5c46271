// The moduli are ranked by their held share once per run; the tables make a
// prime's count of held classes one look-up per modulus.
#include "fixedk/SurvivorClasses.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace FixedK {
namespace {

uint64_t heldModulo(const std::bitset<ClassesModulus>& held, uint32_t q) {
    uint64_t mask = 0;
    // Folding r onto r % q is right only because q divides ClassesModulus; q is at most 64, so the
    // shift stays inside the mask.
    for (uint32_t r = 0; r < ClassesModulus; ++r)
        if (held[r]) mask |= uint64_t{1} << (r % q);
    return mask;
}

double shareOf(uint64_t mask, uint32_t q) { return std::popcount(mask) / static_cast<double>(q); }

// Bit u for each u < span whose class offset + g*u (mod q) is held (g and
// offset below q).
uint64_t heldMask(uint64_t held, uint32_t q, uint32_t g, uint32_t offset, uint32_t span) {
    uint64_t mask = 0;
    // With g and offset both below q, r + g is below 2q and one subtraction brings it back into
    // range.
    for (uint32_t u = 0, r = offset; u < span; ++u) {
        mask |= ((held >> r) & 1) << u;
        r += g;
        if (r >= q) r -= q;
    }
    return mask;
}

ClassModulus modulusOf(uint32_t q, uint64_t held) {
    ClassModulus m;
    m.q = q;
    m.held = held;
    m.counts.assign(q * q, 0);
    m.spans.assign(q, 0);
    for (uint32_t g = 0; g < q; ++g) {
        // The classes offset + g*u repeat after this many steps: q = 12 and g = 8 give span 3,
        // visiting 1, 9, 5 from offset 1. For g = 0 the gcd is q, so the span is 1.
        const uint32_t span = q / std::gcd(g, q);
        m.spans[g] = static_cast<uint8_t>(span);
        for (uint32_t offset = 0; offset < q; ++offset)
            m.counts[g * q + offset] = static_cast<uint8_t>(std::popcount(heldMask(held, q, g, offset, span)));
    }
    return m;
}

}  // namespace

SurvivorClasses SurvivorClasses::of(const std::bitset<ClassesModulus>& held) {
    SurvivorClasses classes;
    struct Ranked {
        double share;
        uint32_t q;
        uint64_t mask;
    };
    std::vector<Ranked> ranked;
    // The 1.0 at index 1 stands for the undivided whole, so a q with every class held is never
    // ranked.
    std::vector<double> shares(LargestClassModulus + 1, 1.0);
    for (uint32_t q = 2; q <= LargestClassModulus; ++q) {
        if (ClassesModulus % q != 0) continue;
        const uint64_t mask = heldModulo(held, q);
        shares[q] = shareOf(mask, q);
        bool better = shares[q] > 0;
        // Going up in q means the shares of all divisors are already set. If only odd positions
        // survive, 2 has share 0.5 and is kept, while 4 also has 0.5 and adds nothing.
        for (uint32_t d = 1; d < q; ++d)
            if (q % d == 0 && shares[d] <= shares[q]) better = false;
        if (better) ranked.push_back({shares[q], q, mask});
    }
    // Stable, so among equal shares the smaller q stays first and survives the cut below.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.share < b.share; });
    for (const Ranked& r : ranked) {
        if (classes.count == MostClassModuli) break;
        classes.moduli[classes.count++] = modulusOf(r.q, r.mask);
    }
    return classes;
}

HeldClasses SurvivorClasses::heldOf(uint32_t i, uint32_t offset, uint32_t g) const {
    const ClassModulus& m = moduli[i];
    HeldClasses held;
    held.q = m.q;
    // Reducing g modulo q leaves gcd(g, q) unchanged, so the span still holds, and it meets
    // heldMask's need for values below q.
    const uint32_t step = g % m.q;
    held.span = m.spans[step];
    held.mask = heldMask(m.held, m.q, step, offset % m.q, held.span);
    held.count = static_cast<uint32_t>(std::popcount(held.mask));
    return held;
}

}  // namespace FixedK
