// The giant table of the baby-step giant-step search.
#include "fixedk/BabyGiantSearch.h"

#include <algorithm>
#include <bit>
#include <new>

namespace FixedK {

// Sizes the search's tables up front, with exhausted memory reported as false instead of an
// exception, derives one starting value per residue class set in the plan's mask, and empties the
// presence table through the values given, so that clearing costs by their count and not by the
// table's size.
bool GiantTable::reserve(uint32_t giants, uint32_t babies, uint32_t positions) {
    try {
        presence_.assign(PresenceWords, 0);
        values_.assign(giants + 4, 0);
        matches_.assign(giants + 4, 0);
        hits_.assign(babies, BabyHit{});
        positions_.assign(positions, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void heldClassStarts(const Montgomery::Modulus& mod, const SearchPlan& plan, uint64_t* values, uint32_t* classes) {
    // t*b^-(g*u) as t*(b^-8g)^(u/8) times (b^-g)^(u%8): two short chains and
    // one product a class.
    const uint32_t span = plan.held.span;
    uint64_t low[8], high[LargestClassModulus / 8];
    low[0] = mod.one;
    const uint32_t lows = std::min<uint32_t>(span, 8);
    for (uint32_t v = 1; v < lows; ++v) low[v] = mod.mul(low[v - 1], plan.held.classStep);
    high[0] = plan.giantStart;
    if (span > 8) {
        // A span above 8 has filled low completely, so low[7] times one more classStep is the
        // eighth power.
        const uint64_t step8 = mod.mul(low[7], plan.held.classStep);
        for (uint32_t w = 1; w * 8 < span; ++w) high[w] = mod.mul(high[w - 1], step8);
    }
    uint32_t a = 0;
    // Lowest set bit first, so classes come out ascending and packed; bits must lie below span.
    // Class 13 takes high[1] times low[5].
    for (uint64_t mask = plan.held.mask; mask != 0; mask &= mask - 1, ++a) {
        const auto u = static_cast<uint32_t>(std::countr_zero(mask));
        classes[a] = u;
        values[a] = mod.mul(high[u / 8], low[u % 8]);
    }
}

void GiantTable::clear(const uint64_t* values, uint32_t count) {
#pragma GCC unroll 4
    // Zeroes the whole word, so values sharing it go together and repeats are harmless.
    for (uint32_t j = 0; j < count; ++j) presence_[(values[j] >> 5) & PresenceMask] = 0;
}

}  // namespace FixedK
