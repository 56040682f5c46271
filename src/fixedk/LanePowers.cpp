// The portable lane powers, one prime after another with each prime's chains
// in lockstep, and the chain count every lane routine runs.
#include "fixedk/LanePowers.h"

#include <algorithm>

namespace FixedK {

uint32_t mostChains(PowerChains* const* chains, uint32_t lanes) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < lanes; ++i) count = std::max(count, chains[i]->count);
    return count;
}

void lanePowersPortable(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    for (uint32_t i = 0; i < lanes; ++i) powersOf(*mods[i], *chains[i]);
}

}  // namespace FixedK
