// The sizes and the giant table of the baby-step giant-step search.
#include "fixedk/BabyGiantSearch.h"

#include <cmath>
#include <new>

namespace FixedK {

SearchShape SearchShape::make(uint32_t N, uint32_t offset, uint32_t g, double ratio, uint32_t chains) {
    SearchShape shape;
    shape.N = N;
    shape.offset = offset;
    shape.g = g;
    // The class holds `count` positions; b babies and count/b giant steps of
    // `ratio` baby steps each cost least at b = sqrt(ratio*count).
    const uint64_t count = offset < N ? (uint64_t{N} - offset + g - 1) / g : 1;
    const double best = std::sqrt(ratio * static_cast<double>(count));
    uint64_t babies = (static_cast<uint64_t>(best) + chains - 1) / chains * chains;
    if (babies == 0) babies = chains;
    if (babies > count) babies = (count + chains - 1) / chains * chains;
    shape.babies = static_cast<uint32_t>(babies);
    shape.m = babies * g;
    shape.giants = static_cast<uint32_t>((count + babies - 1) / babies);
    return shape;
}

bool GiantTable::reserve(uint32_t giants, uint32_t babies, uint32_t positions) {
    try {
        presence_.assign(PresenceWords, 0);
        values_.assign(giants + 4, 0);
        hits_.assign(babies, BabyHit{});
        positions_.assign(positions, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void GiantTable::clear(const uint64_t* values, uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) presence_[(values[j] >> 5) & PresenceMask] = 0;
}

}  // namespace FixedK
