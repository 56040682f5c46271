// The sizes and the giant table of the baby-step giant-step search.
#include "fixedk/StepSearch.h"

#include <cmath>
#include <new>

namespace FixedK {

SearchShape SearchShape::make(uint32_t N, uint32_t offset, uint32_t g, double ratio) {
    SearchShape shape;
    shape.N = N;
    shape.offset = offset;
    shape.g = g;
    // Cost per prime: m/g baby steps and N/m giant steps of `ratio` baby
    // steps each, least at m = sqrt(ratio*g*N).
    const double best = std::sqrt(ratio * g * static_cast<double>(N));
    const uint64_t unit = 8 * uint64_t{g};
    uint64_t m = (static_cast<uint64_t>(best) + unit - 1) / unit * unit;
    if (m == 0) m = unit;
    shape.m = static_cast<uint32_t>(m);
    shape.babies = static_cast<uint32_t>(m / g);
    // Positions offset + i + j*m with i < m and j < giants reach past N - 1.
    shape.giants = static_cast<uint32_t>((uint64_t{N} + m - 1) / m + 1);
    return shape;
}

bool GiantTable::reserve(uint32_t giants, uint32_t babies) {
    try {
        presence_.assign(PresenceWords, 0);
        values_.assign(giants + 4, 0);
        hits_.assign(babies, BabyHit{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void GiantTable::clear(const uint64_t* values, uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) presence_[(values[j] >> 5) & PresenceMask] = 0;
}

}  // namespace FixedK
