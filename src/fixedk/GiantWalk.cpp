// The portable giant walk, four chains so that their products overlap, the
// first values of the lane walks (portable code, shared by every path) and
// the portable scan.
#include "fixedk/GiantWalk.h"

namespace FixedK {

void giantWalkPortable(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants,
                       uint64_t* T) {
    // Written without a check, so the table needs room for at least one value.
    T[0] = start;
    for (uint32_t j = 1; j < 4 && j < giants; ++j) T[j] = mod.mul(T[j - 1], step);
    if (giants <= 4) return;
    const uint64_t step4 = mod.square(mod.square(step));
    uint32_t j = 4;
    for (; j + 4 <= giants; j += 4) {
        // Each product reads the value four places back, so none of the four waits on another of
        // the same round.
        T[j] = mod.mul(T[j - 4], step4);
        T[j + 1] = mod.mul(T[j - 3], step4);
        T[j + 2] = mod.mul(T[j - 2], step4);
        T[j + 3] = mod.mul(T[j - 1], step4);
    }
    // With giants = 10 the loop above fills 4 to 7 and this one 8 and 9.
    for (; j < giants; ++j) T[j] = mod.mul(T[j - 4], step4);
}

void giantRowsPortable(const Montgomery::Modulus& mod, uint32_t rows, uint64_t step, uint32_t giants,
                       uint64_t* values) {
    // The product is formed in 32 bits and must fit there.
    const uint32_t total = rows * giants;
    for (uint32_t v = rows; v < total; ++v) values[v] = mod.mul(values[v - rows], step);
}

uint64_t firstGiants(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint64_t* T) {
    T[0] = start;
    // No count is checked here: T must hold all sixteen values.
    for (uint32_t j = 1; j < 4; ++j) T[j] = mod.mul(T[j - 1], step);
    const uint64_t step4 = mod.square(mod.square(step));
    for (uint32_t j = 4; j < 8; ++j) T[j] = mod.mul(T[j - 4], step4);
    const uint64_t step8 = mod.square(step4);
    for (uint32_t j = 8; j < FirstGiants; ++j) T[j] = mod.mul(T[j - 8], step8);
    return mod.square(step8);
}

uint32_t giantScanPortable(const uint64_t* values, uint32_t count, uint64_t y, uint32_t* found) {
    uint32_t n = 0;
    // Comparing plain words suffices only because y and the values are fully reduced and in the
    // same form.
    for (uint32_t j = 0; j < count; ++j)
        if (values[j] == y) found[n++] = j;
    return n;
}

}  // namespace FixedK
