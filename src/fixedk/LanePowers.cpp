// The portable lane powers: one prime after another, each prime's chains in
// lockstep.
#include "fixedk/LanePowers.h"

namespace FixedK {

void lanePowersPortable(const Montgomery::Modulus* const* mods, PowerChains* const* chains, uint32_t lanes) {
    for (uint32_t i = 0; i < lanes; ++i) powersOf(*mods[i], *chains[i]);
}

}  // namespace FixedK
