// Both divisors and the held classes come from one pass over the
// candidates, in whichever store holds them.
#include "fixedk/Stride.h"

#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "fixedk/NumberTheory.h"

namespace FixedK {

bool reduceStride(int32_t& g) {
    // Trying 48 first keeps the stride large: 240 becomes 48, where halving alone would take it to
    // 30.
    if (g > 48 && g % 48 == 0) g = 48;
    for (int32_t q : {2, 3, 5, 7})
        while (g > 48 && g % q == 0) g /= q;
    return g <= 48;
}

Stride strideOfCandidates() {
    Stride stride;
    int32_t positions = 0, differences = 0;  // gcds so far, 0 = none yet
    int64_t first = -1, previous = 0;
    std::bitset<ClassesModulus> held;
    CandidateStore::visitCandidates([&](int64_t n) {
        const int64_t i = n - params.rangeMin;
        held[static_cast<size_t>(i % ClassesModulus)] = true;
        // The early return leaves first and previous stale, which is harmless: with differences at
        // 1, wide can never exceed g below.
        if (positions == 1 && differences == 1) return true;  // both stay 1: only the classes are left
        if (i != 0) positions = positions == 0 ? static_cast<int32_t>(i)
                                               : Gcd32(positions, static_cast<int32_t>(i % positions));
        if (first >= 0) {
            // Gaps between neighbours are enough, since every other difference is a sum of them.
            const auto gap = static_cast<int32_t>(i - previous);
            differences = differences == 0 ? gap : Gcd32(differences, gap % differences);
        } else {
            first = i;
        }
        previous = i;
        return true;
    });
    stride.classes = SurvivorClasses::of(held);
    int32_t g = positions == 0 ? 1 : positions;
    if (!reduceStride(g)) {
        stride.ok = false;
        stride.unreduced = g;
        return stride;
    }
    stride.g = static_cast<uint32_t>(g);
    int32_t wide = differences;
    // Positions 3, 9 and 15 give g = 3 but differences 6, so the search takes stride 6 with offset
    // 3. The second comparison is needed because reducing can undo the gain: 90 against g = 45
    // drops to 45, and g stays.
    if (wide > g && reduceStride(wide) && wide > g) {
        stride.g = static_cast<uint32_t>(wide);
        stride.offset = static_cast<uint32_t>(first % wide);
    }
    return stride;
}

}  // namespace FixedK
