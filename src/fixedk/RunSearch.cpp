// The tables are sized for the widest class, stride 1: about sqrt(N / ratio)
// giants and sqrt(ratio * N) babies, a few kilobytes even for the widest
// range of n, and room for every position of the range among the hits.
#include "fixedk/RunSearch.h"

#include <algorithm>

#include "files/Progress.h"

namespace FixedK {

StepCosts stepCosts() {
    StepCosts costs;
    for (uint32_t w = 2; w <= LargestWalkBase; ++w) costs.addition[w] = 16.0 / (w - 1);
    // 8 ran a little faster than 4 and 16 for 3.2^n-1 near p = 5*10^7.
    costs.multiplication = 8.0;
    return costs;
}

bool RunSearch::prepare(const Family& f, const Stride& survivors) {
    family = f;
    stride = survivors;
    costs = stepCosts();
    walks = chosenWalks();
    if (reserveTable()) return true;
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

bool RunSearch::reserveTable() {
    uint32_t giants = 0, babies = 0;
    for (uint32_t w = 2; w <= LargestWalkBase + 1; ++w) {
        const bool addition = w <= LargestWalkBase;
        const SearchShape widest =
            SearchShape::make(family.N, 0, 1, addition ? costs.addition[w] : costs.multiplication,
                              addition ? AdditionChains : MultiplicationChains);
        giants = std::max(giants, widest.giants);
        babies = std::max(babies, widest.babies);
    }
    // Narrower classes take fewer giants and babies; the slack covers the
    // rounding of their baby counts.
    return table.reserve(giants + MultiplicationChains, babies + MultiplicationChains, family.N);
}

}  // namespace FixedK
