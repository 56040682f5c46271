// Every baby walk the processor runs gives the hits of the portable walk, in
// the same order, the portable walks give the products they stand for, every
// giant walk and every walk of giant rows gives GMP's giant values, every scan of the giant values finds
// the equal ones, and whole runs on each path give the oracle's survivors.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fixedk/BabyWalk.h"
#include "fixedk/FixedKHarness.h"
#include "kernel/Montgomery.h"

namespace {

using namespace FixedKHarness;

// On every walk path the machine runs, walk (given the path's walks, writing
// into found) finds the count hits of expected, in the same order.
template <typename Walk>
void expectEveryPathFinds(const std::vector<FixedK::BabyHit>& expected, size_t count,
                          const std::vector<FixedK::BabyHit>& found, uint64_t p, Walk walk) {
    for (FixedK::WalkPath path : runnablePaths()) {
        ASSERT_TRUE(FixedK::useWalkPath(path));
        const size_t n = walk(FixedK::chosenWalks());
        ASSERT_EQ(n, count) << p;
        for (size_t h = 0; h < n; ++h) {
            EXPECT_EQ(found[h].s, expected[h].s);
            EXPECT_EQ(found[h].y, expected[h].y);
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

TEST(BabyWalkTest, EveryPathFindsThePortableHits) {
    std::mt19937_64 random(11);
    std::vector<uint32_t> presence(FixedK::PresenceWordMask + 1);
    // Both sides of 2^32 and of the narrow lanes' bound (the AVX2 addition
    // walk takes every modulus), and the largest moduli.
    for (uint64_t p : {uint64_t{7}, uint64_t{1000003}, uint64_t{4294967311}, FixedK::NarrowModulusLimit - 27,
                       FixedK::NarrowModulusLimit + 55, (uint64_t{1} << 62) + 135, (uint64_t{1} << 63) - 25}) {
      for (uint32_t base = 2; base <= FixedK::LargestWalkBase; ++base) {
        if (p % base == 0) continue;  // no prime of the search divides its base
        for (uint32_t& word : presence) word = static_cast<uint32_t>(random() & random() & random());
        presence[0] |= 0x55;  // the values of p = 7 all lie in word 0
        uint64_t starts[8];
        for (uint64_t& start : starts) start = random() % p;
        const uint32_t steps = 300;
        std::vector<FixedK::BabyHit> expected(8 * steps), found(8 * steps);
        const size_t count = FixedK::babyWalkPortable(presence.data(), starts, steps, p, base, expected.data());
        ASSERT_GT(count, 0u) << p;
        // The portable walk itself: each hit is the chain's value times base^s.
        const Montgomery::Modulus mod(p);
        for (size_t h = 0; h < count; ++h) {
            const uint32_t chain = expected[h].s / steps, s = expected[h].s % steps;
            const uint64_t value = static_cast<uint64_t>(
                static_cast<unsigned __int128>(starts[chain]) * mod.powPlain(base, s) % p);
            EXPECT_EQ(expected[h].y, value) << p;
        }
        expectEveryPathFinds(expected, count, found, p, [&](const FixedK::Walks& walks) {
            return walks.addition(presence.data(), starts, steps, p, base, found.data());
        });
      }
    }
}

TEST(BabyWalkTest, EveryMultiplicationWalkFindsThePortableHits) {
    std::mt19937_64 random(12);
    std::vector<uint32_t> presence(FixedK::PresenceWordMask + 1);
    constexpr uint32_t chains = FixedK::MultiplicationChains;
    // Both sides of 2^32, of the IFMA bound and of the wide lanes' bound, and
    // the largest moduli.
    for (uint64_t p : {uint64_t{7}, uint64_t{1000003}, uint64_t{4294967311}, (uint64_t{1} << 50) - 27,
                       (uint64_t{1} << 50) + 55, uint64_t{100000000000000003}, FixedK::WideModulusLimit - 57,
                       FixedK::WideModulusLimit - 1, (uint64_t{1} << 62) + 135, (uint64_t{1} << 63) - 25}) {
        for (int round = 0; round < 3; ++round) {
            for (uint32_t& word : presence) word = static_cast<uint32_t>(random() & random());
            presence[0] |= 0x55;
            uint64_t starts[chains];
            for (uint64_t& start : starts) start = random() % p;
            const uint64_t first = starts[0];  // a hit at least, whatever the step
            presence[(first >> 5) & FixedK::PresenceWordMask] |= uint32_t{1} << (first & 31);
            // A step of 1, of p - 1 and a random one.
            const uint64_t step = round == 0 ? 1 % p : round == 1 ? p - 1 : random() % p;
            const uint64_t quotient = FixedK::shoupQuotient(step, p);
            const uint32_t steps = 200;
            std::vector<FixedK::BabyHit> expected(chains * steps), found(chains * steps);
            const size_t count = FixedK::multiplyWalkPortable(presence.data(), starts, steps, p, step, quotient,
                                                              expected.data());
            ASSERT_GT(count, 0u) << p;
            for (size_t h = 0; h < count; ++h) {
                const uint32_t chain = expected[h].s / steps, s = expected[h].s % steps;
                mpz_class value = mpz_class(std::to_string(step)), modulus = mpz_class(std::to_string(p));
                mpz_powm_ui(value.get_mpz_t(), value.get_mpz_t(), s, modulus.get_mpz_t());
                value = value * mpz_class(std::to_string(starts[chain])) % modulus;
                EXPECT_EQ(mpz_class(std::to_string(expected[h].y)), value) << p;
            }
            expectEveryPathFinds(expected, count, found, p, [&](const FixedK::Walks& walks) {
                return walks.multiplicationFor(p)(presence.data(), starts, steps, p, step, quotient, found.data());
            });
        }
    }
}

TEST(BabyWalkTest, EveryGiantWalkGivesTheGmpValues) {
    std::mt19937_64 random(13);
    const uint64_t limit = FixedK::NarrowModulusLimit;
    for (uint64_t p : {uint64_t{7}, uint64_t{1000003}, uint64_t{1000000000039}, limit - 1, limit - 27, limit + 55,
                       uint64_t{100000000000000003}, FixedK::WideModulusLimit - 57, FixedK::WideModulusLimit - 1,
                       (uint64_t{1} << 63) - 25}) {
        const mpz_class P(std::to_string(p)), R = mpz_class(1) << 64;
        // Counts about the lanes' multiples (16 and 32) and a long one.
        for (uint32_t giants : {1u, 4u, 5u, 31u, 32u, 33u, 40u, 47u, 48u, 49u, 1000u}) {
            const uint64_t a = random() % p, s = random() % p;
            const Montgomery::Modulus mod(p);
            const uint64_t start = mod.to(a), step = mod.to(s);
            for (FixedK::WalkPath path : runnablePaths()) {
                ASSERT_TRUE(FixedK::useWalkPath(path));
                std::vector<uint64_t> values(giants + 1, ~uint64_t{0});  // one more: nothing written there
                FixedK::chosenWalks().giants(mod, start, step, giants, values.data());
                mpz_class expected = mpz_class(std::to_string(a)) * R % P;
                for (uint32_t j = 0; j < giants; ++j) {
                    ASSERT_EQ(mpz_class(std::to_string(values[j])), expected)
                        << "p " << p << " j " << j << " of " << giants << " path " << static_cast<int>(path);
                    expected = expected * mpz_class(std::to_string(s)) % P;
                }
                EXPECT_EQ(values[giants], ~uint64_t{0}) << "p " << p << " giants " << giants;
            }
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

TEST(BabyWalkTest, EveryPathsGiantRowsGiveTheGmpValues) {
    std::mt19937_64 random(15);
    const uint64_t limit = FixedK::NarrowModulusLimit;
    for (uint64_t p : {uint64_t{1000003}, uint64_t{1000000000039}, limit - 27, limit + 55,
                       FixedK::WideModulusLimit - 57, (uint64_t{1} << 63) - 25}) {
        const mpz_class P(std::to_string(p)), R = mpz_class(1) << 64;
        const Montgomery::Modulus mod(p);
        // Row counts about the lanes' groups of four and sixteen, and the most.
        for (uint32_t rows : {2u, 3u, 4u, 5u, 7u, 8u, 15u, 16u, 17u, 21u, 34u, 64u}) {
            for (uint32_t giants : {1u, 2u, 11u}) {
                const uint64_t s = random() % p;
                std::vector<uint64_t> plain(rows);
                for (uint64_t& a : plain) a = random() % p;
                for (FixedK::WalkPath path : runnablePaths()) {
                    ASSERT_TRUE(FixedK::useWalkPath(path));
                    std::vector<uint64_t> values(rows * giants + 1, ~uint64_t{0});  // nothing written past them
                    for (uint32_t a = 0; a < rows; ++a) values[a] = mod.to(plain[a]);
                    FixedK::chosenWalks().giantRows(mod, rows, mod.to(s), giants, values.data());
                    for (uint32_t a = 0; a < rows; ++a) {
                        mpz_class expected = mpz_class(std::to_string(plain[a])) * R % P;
                        for (uint32_t j = 0; j < giants; ++j) {
                            ASSERT_EQ(mpz_class(std::to_string(values[j * rows + a])), expected)
                                << "p " << p << " rows " << rows << " row " << a << " j " << j << " path "
                                << static_cast<int>(path);
                            expected = expected * mpz_class(std::to_string(s)) % P;
                        }
                    }
                    EXPECT_EQ(values[rows * giants], ~uint64_t{0}) << "p " << p << " rows " << rows;
                }
            }
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

TEST(BabyWalkTest, EveryGiantScanFindsEveryEqualValueInOrder) {
    std::mt19937_64 random(14);
    // Counts about the four lanes, with the wanted value nowhere, once (at
    // the first, a middle and the last place) and several times, among
    // values that differ from it in one bit only.
    for (uint32_t count : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 127u, 1000u}) {
        for (int round = 0; round < 6; ++round) {
            const uint64_t y = random() >> 1;
            std::vector<uint64_t> values(count);
            for (uint64_t& value : values) value = y ^ (uint64_t{1} << (random() % 64));
            if (round == 1) values[0] = y;
            if (round == 2) values[count / 2] = y;
            if (round == 3) values[count - 1] = y;
            if (round >= 4) {
                for (uint64_t& value : values)
                    if (random() % 3 == 0) value = y;
            }
            std::vector<uint32_t> expected;
            for (uint32_t j = 0; j < count; ++j)
                if (values[j] == y) expected.push_back(j);
            if (round >= 1 && round <= 3) {
                ASSERT_EQ(expected.size(), 1u);
            }
            for (FixedK::WalkPath path : runnablePaths()) {
                ASSERT_TRUE(FixedK::useWalkPath(path));
                std::vector<uint32_t> found(count + 1, ~uint32_t{0});
                const uint32_t n = FixedK::chosenWalks().scan(values.data(), count, y, found.data());
                ASSERT_EQ(n, expected.size()) << "count " << count << " round " << round;
                for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(found[k], expected[k]) << "count " << count;
                EXPECT_EQ(found[n], ~uint32_t{0}) << "count " << count;  // nothing written past them
            }
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

TEST(BabyWalkTest, WholeRunsOnEveryPathMatchTheOracle) {
    for (const FixedKFamily& family : {FixedKFamily{0x102, 2, 3, {}, 1000, 30000},
                                       FixedKFamily{0x101, 3, 2, {}, 1000, 20000},
                                       FixedKFamily{0x8002, 7, 6, {}, 1000, 20000}}) {
        for (FixedK::WalkPath path : runnablePaths()) {
            ASSERT_TRUE(FixedK::useWalkPath(path));
            const FixedKFile file = runNew(family, 40000);
            EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo)))
                << describe(family) << " path " << static_cast<int>(path);
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

}  // namespace
