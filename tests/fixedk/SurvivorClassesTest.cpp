// The classes the survivors hold: each chosen modulus holds a smaller share
// than its divisors, and a prime's held classes are exactly those that a
// walk over its class finds held, so that no candidate is left out of a
// search and a prime is skipped only when its class holds none.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <random>

#include "fixedk/SurvivorClasses.h"

namespace {

using FixedK::ClassesModulus;

// Positions modulo ClassesModulus held unless struck: i = 1 (mod 4) and
// i = 2 (mod 10) are struck, as small primes strike classes of n.
std::bitset<ClassesModulus> struckBySmallPrimes() {
    std::bitset<ClassesModulus> held;
    for (uint32_t i = 0; i < ClassesModulus; ++i) held[i] = i % 4 != 1 && i % 10 != 2;
    return held;
}

TEST(SurvivorClassesTest, EveryHeldClassOfEveryStrideIsFound) {
    const std::bitset<ClassesModulus> held = struckBySmallPrimes();
    const FixedK::SurvivorClasses classes = FixedK::SurvivorClasses::of(held);
    ASSERT_GT(classes.count, 0u);
    std::mt19937_64 random(21);
    for (uint32_t i = 0; i < classes.count; ++i) {
        const FixedK::ClassModulus& m = classes.moduli[i];
        ASSERT_EQ(ClassesModulus % m.q, 0u);
        // Held r (mod q) exactly when some held position is r (mod q).
        for (uint32_t r = 0; r < m.q; ++r) {
            bool any = false;
            for (uint32_t x = r; x < ClassesModulus; x += m.q) any = any || held[x];
            EXPECT_EQ(((m.held >> r) & 1) != 0, any) << "q " << m.q << " r " << r;
        }
        for (int round = 0; round < 300; ++round) {
            const auto g = static_cast<uint32_t>(1 + random() % 200);
            const auto offset = static_cast<uint32_t>(random() % g);
            const FixedK::HeldClasses found = classes.heldOf(i, offset, g);
            // The classes offset + g*u modulo lcm(g, q): u below q/gcd(g, q).
            uint32_t span = 1;
            while (uint64_t{g} * span % m.q != 0) ++span;
            ASSERT_EQ(found.span, span) << "q " << m.q << " g " << g;
            uint64_t mask = 0;
            for (uint32_t u = 0; u < span; ++u)
                if ((m.held >> ((offset + uint64_t{g} * u) % m.q)) & 1) mask |= uint64_t{1} << u;
            EXPECT_EQ(found.mask, mask) << "q " << m.q << " g " << g << " offset " << offset;
            EXPECT_EQ(found.count, static_cast<uint32_t>(__builtin_popcountll(mask)));
        }
    }
    // A class inside the struck ones holds nothing; one beside them does.
    EXPECT_FALSE(classes.holdsAny(1, 4));
    EXPECT_FALSE(classes.holdsAny(12, 20));
    EXPECT_TRUE(classes.holdsAny(0, 4));
    EXPECT_TRUE(classes.holdsAny(0, 1));
}

TEST(SurvivorClassesTest, ModuliHoldSmallerSharesThanTheirDivisorsAndNoneWhenAllAreHeld) {
    const FixedK::SurvivorClasses classes = FixedK::SurvivorClasses::of(struckBySmallPrimes());
    for (uint32_t i = 0; i < classes.count; ++i) {
        const FixedK::ClassModulus& m = classes.moduli[i];
        const double share = __builtin_popcountll(m.held) / static_cast<double>(m.q);
        EXPECT_LT(share, 1.0) << m.q;
        for (uint32_t d = 2; d < m.q; ++d) {
            if (m.q % d != 0) continue;
            uint32_t heldModD = 0;
            for (uint32_t r = 0; r < d; ++r) {
                bool any = false;
                for (uint32_t x = r; x < m.q; x += d) any = any || ((m.held >> x) & 1);
                heldModD += any;
            }
            EXPECT_LT(share, heldModD / static_cast<double>(d)) << "q " << m.q << " d " << d;
        }
        if (i > 0) {
            const FixedK::ClassModulus& before = classes.moduli[i - 1];
            EXPECT_LE(__builtin_popcountll(before.held) / static_cast<double>(before.q), share);  // smallest first
        }
    }
    std::bitset<ClassesModulus> all;
    all.set();
    EXPECT_EQ(FixedK::SurvivorClasses::of(all).count, 0u);
}

}  // namespace
