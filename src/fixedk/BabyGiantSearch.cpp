// The giant table of the baby-step giant-step search.
#include "fixedk/BabyGiantSearch.h"

#include <new>

namespace FixedK {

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

void GiantTable::clear(const uint64_t* values, uint32_t count) {
#pragma GCC unroll 4
    for (uint32_t j = 0; j < count; ++j) presence_[(values[j] >> 5) & PresenceMask] = 0;
}

}  // namespace FixedK
