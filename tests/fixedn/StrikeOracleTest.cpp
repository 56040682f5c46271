// The judge itself: its families against numbers worked by hand, and its fast
// survivor walk against the plain definition (p divides a number other than p).
#include <gtest/gtest.h>

#include "support/FamilyOracle.h"

TEST(FamilyOracle, NumbersOfTheFamilies) {
    Family twin{0x3, 2, 4, 1, 100, 3};
    // The expected vectors run in ascending order, whatever order the forms have: 3.16-1 = 47
    // comes before 3.16+1 = 49.
    EXPECT_EQ(FamilyOracle::numbers(twin, 3), (std::vector<mpz_class>{47, 49}));
    Family lp{0x1D, 3, 2, 1, 10, 3};  // k.3+1, k.9-1, k.9+1, k.27+1
    EXPECT_EQ(FamilyOracle::numbers(lp, 2), (std::vector<mpz_class>{7, 17, 19, 55}));
    // Bit 0x400 doubles k instead of raising the exponent: 2.3.10-1 = 59, not 3.100-1 = 299.
    Family sgDoubling{0x40A, 10, 1, 1, 10, 3};  // k.10-1, 2k.10-1
    EXPECT_EQ(FamilyOracle::numbers(sgDoubling, 3), (std::vector<mpz_class>{29, 59}));
    Family chain{0x15, 2, 1, 1, 10, 5};  // k.2^j+1, j = 1..5
    EXPECT_EQ(FamilyOracle::numbers(chain, 1), (std::vector<mpz_class>{3, 5, 9, 17, 33}));
    // Here k is added, not multiplied: 9+2.4-2 = 15. The odd power needs the -2 to stay odd, while
    // the even 210 below takes -1.
    Family ap{0x200, 3, 2, 1, 10, 3};  // 9+2k-2
    EXPECT_EQ(FamilyOracle::numbers(ap, 4), (std::vector<mpz_class>{15}));
    Family apPrimorial{0x240, 2, 7, 1, 10, 3};  // 210+2k-1
    EXPECT_EQ(FamilyOracle::numbers(apPrimorial, 1), (std::vector<mpz_class>{211}));
    // P is 2.3.5 = 30 without its factor 2, so the first form is even for odd k, as 14 shows.
    Family lmPrimorial{0x6E, 2, 5, 1, 10, 3};  // P = 15: 15k-1, 30k-/+1, 60k-1
    EXPECT_EQ(FamilyOracle::numbers(lmPrimorial, 1), (std::vector<mpz_class>{14, 29, 31, 59}));
    Family quad{0x8C3, 2, 7, 1, 10, 3};  // P = 210/35 = 6
    EXPECT_EQ(FamilyOracle::numbers(quad, 1), (std::vector<mpz_class>{5, 7, 11, 13}));
    Family sg3{0x1001, 10, 1, 1, 10, 3};  // 10k+1, 20k+3
    EXPECT_EQ(FamilyOracle::numbers(sg3, 2), (std::vector<mpz_class>{21, 43}));
}

TEST(FamilyOracle, ParityOfCandidates) {
    // Even k is refused although 2.16+1 = 33 is odd; the same number arises as 1.32+1. Bit 0x4000
    // lets such k in.
    EXPECT_FALSE(FamilyOracle::isCandidate({0x1, 2, 4, 1, 10, 3}, 2));
    EXPECT_TRUE(FamilyOracle::isCandidate({0x4001, 2, 4, 1, 10, 3}, 2));
    // An odd base with odd k gives even numbers: 3.81-1 = 242 and 3.81+1 = 244.
    EXPECT_FALSE(FamilyOracle::isCandidate({0x3, 3, 4, 1, 10, 3}, 3));
    EXPECT_TRUE(FamilyOracle::isCandidate({0x3, 10, 4, 1, 10, 3}, 3));
    EXPECT_TRUE(FamilyOracle::isCandidate({0x41, 2, 7, 1, 10, 3}, 2));
}

TEST(FamilyOracle, SurvivorWalkMatchesDefinition) {
    const std::vector<Family> families = {
        {0x3, 2, 4, 1, 300, 3},   {0x3F, 3, 2, 2, 300, 5}, {0x883, 2, 3, 1, 300, 3},
        {0x200, 10, 1, 1, 300, 3}, {0x5D, 2, 5, 1, 300, 3}, {0x1001, 10, 2, 1, 300, 3},
    };
    // This bound must equal the one given to survivors() below, or the two sides sieve with
    // different primes.
    std::vector<uint64_t> primes = FamilyOracle::oddPrimes(200);
    for (const Family& family : families) {
        std::vector<int64_t> expected;
        for (int64_t k = family.kmin; k <= family.kmax; ++k) {
            if (!FamilyOracle::isCandidate(family, k)) continue;
            bool struck = false;
            // For k = 3 of the first family, p = 47 does not strike, as 47 is p itself, but p = 7
            // does through 49.
            for (uint64_t p : primes) struck = struck || FamilyOracle::strikes(family, k, p);
            if (!struck) expected.push_back(k);
        }
        EXPECT_EQ(FamilyOracle::survivors(family, 200), expected) << std::hex << family.mode;
    }
}
