// The tables are sized for the widest class, stride 1: about sqrt(N / ratio)
// giants and sqrt(ratio * N) babies, a few kilobytes even for the widest
// range of n, and room for every position of the range among the hits.
#include "fixedk/RunSearch.h"

#include <algorithm>

#include "files/Progress.h"

namespace FixedK {

StepCosts stepCosts() {
    StepCosts costs;
    // With the walks in vector lanes a baby step costs less than it did
    // beside a giant step: 8 and 4 against 16 and 8 took 0.89 of the time
    // for W4's survivors from 5*10^8, 0.955 (6 and 3) from 10^12, 0.965 from
    // 10^17 and 0.977 for 2.3^n+1 to 10^8 (median ratios, one thread).
    for (uint32_t w = 2; w <= LargestWalkBase; ++w) costs.addition[w] = 8.0 / (w - 1);
    costs.multiplication = 4.0;
    return costs;
}

bool RunSearch::prepare(const Family& f, const Stride& survivors) {
    family = f;
    stride = survivors;
    costs = stepCosts();
    walks = chosenWalks();
    if (reserveTable()) {
        rememberClasses();
        return true;
    }
    ShowStatus("#mNot enough memory for the tables of the fixed k sieve.");
    return false;
}

bool RunSearch::prepareLike(const RunSearch& other) {
    family = other.family;
    stride = other.stride;
    costs = other.costs;
    walks = other.walks;
    tiny = other.tiny;
    return reserveTable();
}

void RunSearch::takeClasses(const SurvivorClasses& held) {
    const uint32_t babyRoom = stride.classes.babyRoom, giantRoom = stride.classes.giantRoom;
    stride.classes = held;
    stride.classes.babyRoom = babyRoom;
    stride.classes.giantRoom = giantRoom;
    rememberClasses();
}

void RunSearch::rememberClasses() {
    if (stride.classes.count != 0)
        stride.classes.remember(
            [this](uint32_t offset, uint32_t g) { return family.heldClassesOf(stride.classes, costs, offset, g); });
}

bool RunSearch::reserveTable() {
    uint32_t giants = 0, babies = 0;
    // Every walk: the addition walk's multipliers and 0, the multiplication walk.
    for (uint32_t w = 0; w <= LargestWalkBase; w += w == 0 ? 2 : 1) {
        const SearchShape widest = SearchShape::make(family.N, 0, 1, costs.of(w), walkChainsOf(w));
        giants = std::max(giants, widest.giants);
        babies = std::max(babies, widest.babies);
    }
    // Narrower classes take fewer giants and babies; the slack covers the
    // rounding of their baby counts.
    // A search over held classes needs no more, but for the rounding of
    // each class's row of giants.
    stride.classes.babyRoom = babies + MultiplicationChains;
    stride.classes.giantRoom = giants + MultiplicationChains + LargestClassModulus;
    return table.reserve(stride.classes.giantRoom, stride.classes.babyRoom, family.N);
}

}  // namespace FixedK
