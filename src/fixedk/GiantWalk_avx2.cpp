// The giant walk on AVX2 for p below NarrowModulusLimit.  The first sixteen
// values come from products (firstGiants); each register of four then
// advances by the plain S = b^-16m as exact doubles (ExactDoubles_avx2.h),
// unreduced between the steps.  Multiplying the Montgomery form of y by the
// plain S gives the Montgomery form of y*S.
//
// The scan compares four values at once and reads the equal ones from the
// mask of the comparison.
#pragma GCC target("fma")

#include <immintrin.h>

#include "fixedk/BabyWalk.h"
#include "fixedk/GiantWalk.h"
#include "kernel/ExactDoubles_avx2.h"

namespace FixedK {
namespace {

constexpr uint32_t Lanes = FirstGiants;
constexpr uint32_t Registers = Lanes / 4;

}  // namespace

void giantWalkAvx2(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants, uint64_t* T) {
    if (giants < 2 * Lanes || mod.p >= NarrowModulusLimit) {
        giantWalkPortable(mod, start, step, giants, T);
        return;
    }
    const uint64_t step16 = firstGiants(mod, start, step, T);

    const ExactDoubles::FixedFactor factor(mod.from(step16), mod.p);
    // The chains advance unreduced, in (-p, p); the table takes the reduced values.
    const auto next = [&](__m256d y) { return ExactDoubles::mulByUnreduced(y, factor); };
    const auto store = [&](uint64_t* to, __m256d y) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), ExactDoubles::toInteger(ExactDoubles::reduced(y, factor.p)));
    };
    __m256d y[Registers];
    for (uint32_t r = 0; r < Registers; ++r)
        y[r] = ExactDoubles::toDouble(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(T + 4 * r)));
    uint32_t j = Lanes;
    for (; j + Lanes <= giants; j += Lanes) {
        for (uint32_t r = 0; r < Registers; ++r) {
            y[r] = next(y[r]);
            store(T + j + 4 * r, y[r]);
        }
    }
    // The last values, fewer than sixteen: only those below giants are written.
    alignas(32) uint64_t rest[Lanes];
    for (uint32_t r = 0; r < Registers; ++r) store(rest + 4 * r, next(y[r]));
    for (uint32_t i = 0; j + i < giants; ++i) T[j + i] = rest[i];
}

namespace {

// Rows a, a + 4, ... (Groups registers of four) from row `first` on, down
// every step j.
template <uint32_t Groups>
void rowGroups(uint32_t first, uint32_t rows, uint32_t giants, const ExactDoubles::FixedFactor& factor, uint64_t* T) {
    __m256d y[Groups];
    for (uint32_t r = 0; r < Groups; ++r)
        y[r] = ExactDoubles::toDouble(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(T + first + 4 * r)));
    for (uint32_t j = 1; j < giants; ++j) {
        uint64_t* row = T + uint64_t{j} * rows + first;
        for (uint32_t r = 0; r < Groups; ++r) {
            y[r] = ExactDoubles::mulByUnreduced(y[r], factor);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * r),
                                ExactDoubles::toInteger(ExactDoubles::reduced(y[r], factor.p)));
        }
    }
}

}  // namespace

void giantRowsAvx2(const Montgomery::Modulus& mod, uint32_t rows, uint64_t step, uint32_t giants, uint64_t* T) {
    if (rows < 4 || mod.p >= NarrowModulusLimit) {
        giantRowsPortable(mod, rows, step, giants, T);
        return;
    }
    const ExactDoubles::FixedFactor factor(mod.from(step), mod.p);
    // Four registers at a time hide the product's latency; a last group
    // that overlaps the one before it writes the same values again.
    uint32_t a = 0;
    for (; a + 16 <= rows; a += 16) rowGroups<4>(a, rows, giants, factor, T);
    const uint32_t left = (rows - a) / 4;
    if (left == 3) rowGroups<3>(a, rows, giants, factor, T);
    if (left == 2) rowGroups<2>(a, rows, giants, factor, T);
    if (left == 1) rowGroups<1>(a, rows, giants, factor, T);
    if (rows % 4 != 0) rowGroups<1>(rows - 4, rows, giants, factor, T);
}

uint32_t giantScanAvx2(const uint64_t* values, uint32_t count, uint64_t y, uint32_t* found) {
    const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(y));
    uint32_t n = 0, j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256i equal =
            _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + j)), wanted);
        auto mask = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(equal)));
        for (; mask != 0; mask &= mask - 1) found[n++] = j + static_cast<uint32_t>(__builtin_ctz(mask));
    }
    for (; j < count; ++j)
        if (values[j] == y) found[n++] = j;
    return n;
}

}  // namespace FixedK
