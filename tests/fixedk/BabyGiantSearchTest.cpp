// The sizes of a search: every shape is the one the plain formulas give (the
// sieve files depend on it), for every step cost and chain count, classes
// from empty to the whole range, strides from 1 to beyond the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "fixedk/BabyGiantSearch.h"
#include "fixedk/RunSearch.h"

namespace {

// The shape by the plain formulas, in 64 bits: the class's positions
// rounded up, the babies at sqrt(ratio*count) rounded up to whole chains
// (at least one chain, at most the positions rounded up to whole chains),
// the giants rounded up.
FixedK::SearchShape plainShape(uint32_t N, uint32_t offset, uint32_t g, double ratio, uint32_t chains) {
    FixedK::SearchShape shape;
    shape.N = N;
    shape.offset = offset;
    shape.g = g;
    const uint64_t count = offset < N ? (uint64_t{N} - offset + g - 1) / g : 1;
    uint64_t babies = static_cast<uint64_t>(std::sqrt(ratio * static_cast<double>(count)));
    babies = (babies + chains - 1) / chains * chains;
    if (babies == 0) babies = chains;
    if (babies > count) babies = (count + chains - 1) / chains * chains;
    shape.babies = static_cast<uint32_t>(babies);
    shape.m = babies * g;
    shape.giants = static_cast<uint32_t>((count + babies - 1) / babies);
    return shape;
}

void expectPlainShape(uint32_t N, uint32_t offset, uint32_t g, double ratio, uint32_t chains) {
    const FixedK::SearchShape made = FixedK::SearchShape::make(N, offset, g, ratio, chains);
    const FixedK::SearchShape plain = plainShape(N, offset, g, ratio, chains);
    const std::string where = "N " + std::to_string(N) + " offset " + std::to_string(offset) + " g " +
                              std::to_string(g) + " ratio " + std::to_string(ratio) + " chains " +
                              std::to_string(chains);
    ASSERT_EQ(made.babies, plain.babies) << where;
    ASSERT_EQ(made.giants, plain.giants) << where;
    ASSERT_EQ(made.m, plain.m) << where;
    ASSERT_EQ(made.offset, plain.offset) << where;
    ASSERT_EQ(made.g, plain.g) << where;
    ASSERT_EQ(made.N, plain.N) << where;
    // The positions offset + g*u, u < babies*giants, cover the class.
    if (offset < N) {
        ASSERT_GE(uint64_t{made.babies} * made.giants * g + offset, N) << where;
    }
}

TEST(BabyGiantSearchTest, EveryShapeIsThePlainOne) {
    const FixedK::StepCosts costs = FixedK::stepCosts();
    std::vector<double> ratios{costs.multiplication, 0.5, 1.0, 100.0};
    for (uint32_t w = 2; w <= FixedK::LargestWalkBase; ++w) ratios.push_back(costs.addition[w]);
    for (uint32_t N : {1u, 2u, 7u, 100u, 30000u, 900001u, 4000000000u}) {
        for (uint32_t offset : {0u, 1u, 5u, N / 2, N - 1, N, N + 5}) {
            for (uint32_t g : {1u, 2u, 3u, 16u, 97u, 1000u, 1u << 20, 4294967291u}) {
                for (double ratio : ratios) {
                    expectPlainShape(N, offset, g, ratio, FixedK::AdditionChains);
                    expectPlainShape(N, offset, g, ratio, FixedK::MultiplicationChains);
                }
            }
        }
    }
    std::mt19937_64 random(15);
    for (int i = 0; i < 200000; ++i) {
        const auto N = static_cast<uint32_t>(random() % 2000000 + 1);
        const auto offset = static_cast<uint32_t>(random() % (N + 10));
        const auto g = static_cast<uint32_t>(i % 2 ? random() % 64 + 1 : random() % 100000 + 1);
        expectPlainShape(N, offset, g, ratios[random() % ratios.size()],
                         i % 3 ? FixedK::MultiplicationChains : FixedK::AdditionChains);
    }
}

}  // namespace
