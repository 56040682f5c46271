// The giant walk on AVX-512 IFMA.  The first sixteen values come from
// products (firstGiants); each register of eight then advances by the plain
// S = b^-16m with Shoup's product (ShoupLanes.h), in 52-bit halves below
// 2^50 and from two limbs below 2^62.  Multiplying the Montgomery form of y
// by the plain S gives the Montgomery form of y*S.
// GCC 12 takes the intrinsics' undefined start values for uninitialised ones.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "fixedk/BabyWalk.h"
#include "fixedk/GiantWalk.h"
#include "fixedk/ShoupLanes.h"

namespace FixedK {
namespace {

constexpr uint32_t Lanes = FirstGiants;

template <typename Product>
void walk(const Product& product, uint32_t giants, uint64_t* T) {
    __m512i low = _mm512_loadu_si512(T), high = _mm512_loadu_si512(T + 8);
    uint32_t j = Lanes;
    for (; j + Lanes <= giants; j += Lanes) {
        low = product.times(low);
        high = product.times(high);
        _mm512_storeu_si512(T + j, low);
        _mm512_storeu_si512(T + j + 8, high);
    }
    const uint32_t rest = giants - j;  // below 16
    if (rest == 0) return;
    const auto keep = [](uint32_t count) { return static_cast<__mmask8>(count >= 8 ? 0xff : (1u << count) - 1); };
    _mm512_mask_storeu_epi64(T + j, keep(rest), product.times(low));
    if (rest > 8) _mm512_mask_storeu_epi64(T + j + 8, keep(rest - 8), product.times(high));
}

}  // namespace

void giantWalkAvx512Ifma(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants,
                         uint64_t* T) {
    if (giants < 2 * Lanes || mod.p >= WideModulusLimit) {
        giantWalkPortable(mod, start, step, giants, T);
        return;
    }
    const uint64_t step16 = firstGiants(mod, start, step, T);
    const uint64_t plain = mod.from(step16);
    const uint64_t quotient = shoupQuotient(plain, mod.p);
    if (mod.p < NarrowModulusLimit)
        walk(ShoupLanes(mod.p, plain, quotient), giants, T);
    else
        walk(ShoupWideLanes(mod.p, plain, quotient), giants, T);
}

}  // namespace FixedK
