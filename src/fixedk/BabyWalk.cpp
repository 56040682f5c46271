// The portable walk and the choice of walk from CPUID.
#include "fixedk/BabyWalk.h"

#include "kernel/ModKernel.h"

namespace FixedK {
namespace {
WalkPath forced = WalkPath::Best;

inline bool present(const uint32_t* presence, uint64_t y) {
    return (presence[(y >> 5) & PresenceWordMask] >> (y & 31)) & 1u;
}
}  // namespace

size_t babyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint32_t base, BabyHit* hits) {
    uint64_t y[8];
    for (int c = 0; c < 8; ++c) y[c] = starts[c];
    size_t count = 0;
    for (uint32_t s = 0; s < steps; ++s) {
        bool any = false;
        for (int c = 0; c < 8; ++c) any |= present(presence, y[c]);
        if (any) [[unlikely]] {
            for (int c = 0; c < 8; ++c)
                if (present(presence, y[c])) hits[count++] = {c * steps + s, y[c]};
        }
        for (int c = 0; c < 8; ++c) {
            uint64_t sum = y[c];
            for (uint32_t a = 1; a < base; ++a) {
                sum += y[c];  // both below p < 2^63
                if (sum >= p) sum -= p;
            }
            y[c] = sum;
        }
    }
    return count;
}

bool useWalkPath(WalkPath path) {
    if (path == WalkPath::Avx512 && !ModKernel::canUsePath(KernelPath::Avx512)) return false;
    forced = path;
    return true;
}

BabyWalk babyWalk() {
    switch (forced) {
    case WalkPath::Portable: return babyWalkPortable;
    case WalkPath::Avx512: return babyWalkAvx512;
    case WalkPath::Best: break;
    }
    static const bool avx512 = ModKernel::canUsePath(KernelPath::Avx512);
    return avx512 ? babyWalkAvx512 : babyWalkPortable;
}

}  // namespace FixedK
