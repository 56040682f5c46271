// The exponent's power-residue class holds every solution n of c*b^n = t
// (mod p), counted by brute force for small primes and planted for large
// ones; and whole runs whose primes have rich p - 1 (strided survivors, short
// ranges, n from 0, p beyond 2^32 and 2^50) keep exactly the oracle's
// survivors on every walk path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fixedk/FixedKHarness.h"
#include "fixedk/PowerResidue.h"
#include "kernel/Montgomery.h"

namespace {

using namespace FixedKHarness;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;

FixedK::ExponentClass classOf(uint64_t p, uint64_t b, uint64_t c, uint64_t t) {
    const Montgomery::Modulus mod(p);
    const uint32_t d = FixedK::smoothPart(p);
    const uint64_t h = (p - 1) / d;
    return FixedK::exponentClass(mod, mod.pow(mod.to(b), h), mod.pow(mod.to(c), h), mod.pow(mod.to(t), h), d);
}

TEST(PowerResidueTest, TheClassHoldsEverySolution) {
    std::mt19937_64 random(5);
    // Small primes, and primes with 5040 dividing p - 1 (the largest classes).
    for (uint64_t p : {3u, 5u, 7u, 11u, 13u, 31u, 41u, 71u, 211u, 421u, 2521u, 15121u, 20161u, 100801u}) {
        for (uint64_t b : {2u, 3u, 6u, 10u, 255251u}) {
            if (b % p == 0) continue;
            for (int round = 0; round < 4; ++round) {
                const uint64_t c = 1 + random() % (p - 1), t = 1 + random() % (p - 1);
                const FixedK::ExponentClass cls = classOf(p, b, c, t);
                ASSERT_GE(cls.e, 1u);
                bool any = false;
                uint64_t power = c % p;
                for (uint64_t n = 0; n < p - 1; ++n, power = power * b % p) {
                    if (power != t) continue;
                    any = true;
                    EXPECT_EQ(n % cls.e, cls.n0) << "p " << p << " b " << b << " c " << c << " t " << t;
                }
                EXPECT_EQ(any, cls.solvable) << "p " << p << " b " << b << " c " << c << " t " << t;
            }
        }
    }
}

TEST(PowerResidueTest, PlantedSolutionsOfLargePrimesLieInTheClass) {
    std::mt19937_64 random(6);
    // 5040 divides p - 1 for the first three, and 11 is no q-th power for any
    // prime q of 5040 there, so the class of base 11 is n modulo a multiple
    // of 5040 (of more where p - 1 has a larger small prime, 23 for the third).
    for (uint64_t p : {uint64_t{15121}, uint64_t{4295118241}, uint64_t{1125899906886721},
                       uint64_t{4294967311}, (uint64_t{1} << 62) + 135}) {
        const Montgomery::Modulus mod(p);
        for (uint64_t b : {2u, 3u, 10u, 11u, 255251u}) {
            for (int round = 0; round < 4; ++round) {
                const uint64_t c = 1 + random() % (p - 1), n = random() % 1000000;
                const uint64_t t = Montgomery::mulModDiv(c, mod.powPlain(b, n), p);
                const FixedK::ExponentClass cls = classOf(p, b, c, t);
                ASSERT_TRUE(cls.solvable) << p;
                EXPECT_EQ(n % cls.e, cls.n0) << p;
                if (b == 11 && (p - 1) % 5040 == 0) {
                    EXPECT_EQ(cls.e % 5040, 0u) << p;
                }
            }
        }
    }
}

TEST(PowerResidueTest, JoinedClassesAreTheCommonPositions) {
    for (uint32_t g : {1u, 2u, 6u, 48u}) {
        for (uint32_t e : {1u, 2u, 4u, 12u, 5040u}) {
            for (uint32_t offset = 0; offset < g; offset += 1 + g / 7) {
                for (uint32_t a = 0; a < e; a += 1 + e / 11) {
                    uint32_t joined = 0, stride = 0;
                    const bool ok = FixedK::joinClasses(offset, g, a, e, joined, stride);
                    std::vector<uint32_t> common;
                    for (uint32_t i = 0; i < 3 * g * e; ++i)
                        if (i % g == offset && i % e == a) common.push_back(i);
                    ASSERT_EQ(ok, !common.empty()) << g << " " << e << " " << offset << " " << a;
                    if (!ok) continue;
                    std::vector<uint32_t> mine;
                    for (uint32_t i = joined; i < 3 * g * e; i += stride) mine.push_back(i);
                    EXPECT_EQ(mine, common) << g << " " << e << " " << offset << " " << a;
                }
            }
        }
    }
}

TEST(PowerResidueTest, NewRunsKeepTheOracleSurvivorsOnEveryPath) {
    // Bases 2, 3, 6, 10 and a large one; n from 0; ranges of 1, 2 and 6
    // values (classes wider than the range; each keeps a survivor); a range long enough for many
    // hits per prime.
    const std::vector<FixedKFamily> families = {
        {Minus, 2, 3, {}, 0, 20000},    {Plus, 2, 5, {}, 54, 55},       {Minus, 2, 7, {}, 40, 45},
        {Plus, 3, 2, {}, 0, 6000},      {Minus, 6, 1, {}, 0, 5000},     {PowerPlus, 10, 3, {}, 0, 4000},
        {PowerMinus, 3, 2, {}, 41, 41}, {Plus, 255251, 2, {}, 0, 3000}, {Plus, 10, 3, {}, 54, 54},
    };
    for (FixedK::WalkPath path : runnablePaths()) {
        ASSERT_TRUE(FixedK::useWalkPath(path));
        for (const FixedKFamily& family : families) {
            const FixedKFile file = runNew(family, 60000);
            ASSERT_GE(file.sievedTo, 59999) << describe(family);
            EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo)))
                << describe(family) << " path " << static_cast<int>(path);
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

// Continues candidates n = n0 (mod step) over the primes around q, where q
// divides the number of n0, and checks the survivors against the oracle on
// every walk path: n0 is gone and nothing else that the oracle keeps.
void expectStrided(const FixedKFamily& family, int64_t n0, int step, uint64_t q) {
    std::vector<int64_t> ns;
    for (int64_t n = family.nmin + (n0 - family.nmin) % step; n <= family.nmax; n += step) ns.push_back(n);
    const auto from = static_cast<int64_t>(q - 2000), to = static_cast<int64_t>(q + 2000);
    for (FixedK::WalkPath path : runnablePaths()) {
        ASSERT_TRUE(FixedK::useWalkPath(path));
        const FixedKFile file = runContinued(family, from, ns, to);
        ASSERT_GE(file.sievedTo, to - 1) << describe(family);
        const auto primes =
            SieveRunTestHarness::primesBetween(static_cast<uint64_t>(from), static_cast<uint64_t>(file.sievedTo));
        EXPECT_EQ(file.ns, FamilyOracle::survivors(family, ns, primes))
            << describe(family) << " path " << static_cast<int>(path);
        EXPECT_EQ(std::count(file.ns.begin(), file.ns.end(), n0), 0) << describe(family);
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

TEST(PowerResidueTest, StridedSurvivorsBeyondTwoToThe32AndThe50) {
    // 5040 divides q - 1 for both primes, the second lies beyond the IFMA
    // walk's bound.  The survivors' stride (4 or 6) shares 2 and 3 with the
    // power-residue class that it is joined with.
    const uint64_t q32 = 4295118241, q50 = 1125899906886721;
    for (auto [mode, base, step] : std::vector<std::tuple<SieveMode, uint32_t, int>>{
             {Minus, 2, 6}, {Plus, 2, 4}, {Plus, 3, 6}, {PowerMinus, 10, 4}, {PowerPlus, 6, 6}}) {
        const NearTwo32 c = familyStruckBy(q32, mode, base);
        expectStrided(c.family, c.n0, step, q32);
    }
    // K = 2^-n0 or -2^-n0 (mod q50), a single factor of a product k.
    const int64_t n0 = 1001;
    for (auto [mode, step] : std::vector<std::pair<SieveMode, int>>{{Minus | Mode::Primorial, 6},
                                                                    {Plus | Mode::Primorial, 4}}) {
        mpz_class Q(std::to_string(q50)), power, K;
        mpz_powm_ui(power.get_mpz_t(), mpz_class(2).get_mpz_t(), n0, Q.get_mpz_t());
        mpz_invert(K.get_mpz_t(), power.get_mpz_t(), Q.get_mpz_t());
        if (mode & Mode::PlusE) K = Q - K;
        const FixedKFamily family{mode, 2, 1, {std::stoull(K.get_str())}, 0, 20000};
        expectStrided(family, n0, step, q50);
    }
}

}  // namespace
