// The parameter rules: where each one applies, its message, the product k and
// the primorial argument.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/ParameterRules.h"
#include "catalogue/SieveCatalogue.h"
#include "core/Tables.h"

namespace {
using namespace ParameterRules;

// Calls the parameter rules directly and compares the text they return, where an empty string
// means that the value is accepted. The mode words are written in hexadecimal, so a case can
// differ from its neighbour by one bit and show which sieves a rule covers. The later tests follow
// a product k from its check into a SieveParams, and a primorial argument from its limit to the
// prime found for it.
TEST(ParameterRules, TypeNumber) {
    EXPECT_EQ(checkTypeNumber(20, false), "");
    EXPECT_EQ(checkTypeNumber(21, false), "21 : Invalid type of sieve.\n");
    // With the flag set, the last number accepted drops from 20 to 17.
    EXPECT_EQ(checkTypeNumber(17, true), "");
    EXPECT_EQ(checkTypeNumber(18, true), "18 : Invalid type of sieve.\n");
    EXPECT_EQ(checkTypeNumber(25, false), "25 : Invalid type of sieve.\n");
    EXPECT_EQ(checkTypeNumber(-1, false), "-1 : Invalid type of sieve.\n");
}

TEST(ParameterRules, BaseRulesApplyToTheirWordsOnly) {
    struct Case {
        BaseRule rule;
        SieveMode mode;
        uint32_t base;
        const char* message;
    };
    // When 5 divides the base, k.b^n is a multiple of 5 and so is k.b^n+5: bases 10 and 15 are
    // refused, base 12 passes. The rules for 7 and 3 work alike, and rows with the same base but
    // another word show where each rule keeps silent.
    const Case cases[] = {
        {checkBaseForFive, 0x83, 10, "5 will always divide k.10^n+5 - choose a different base.\n"},
        {checkBaseForFive, 0x883, 15, "5 will always divide k.15^n+5 - choose a different base.\n"},
        {checkBaseForFive, 0x83, 12, ""},
        {checkBaseForFive, 0xC3, 10, ""},  // primorial word: base 2 in practice, not tested
        {checkBaseForFive, 0x1, 10, ""},
        {checkBaseForSeven, 0x883, 21, "7 will always divide k.21^n+7 - choose a different base.\n"},
        {checkBaseForSeven, 0x83, 21, ""},
        {checkBaseForThree, 0x1001, 9, "3 will always divide 2k.9^n+3 - choose a different base.\n"},
        {checkBaseForThree, 0x5001, 9, ""},
        {checkBaseForThree, 0x1001, 10, ""},
        {checkFixedKBase, 0x101, 255255, ""},
        {checkFixedKBase, 0x102, 255256,
         "The fixed k sieves requires the base to be <= 255255 at the moment.\n"},
        {checkFixedKBase, 0x2101, 255256,
         "The fixed k sieves requires the base to be <= 255255 at the moment.\n"},
        {checkFixedKBase, 0x141, 300000, ""},   // product k or PrimoProth
        {checkFixedKBase, 0x8001, 300000, ""},  // b^n+k is not covered
        {checkBaseInRange, 0x1, 0, "The base must lie between 2 and 2147483647 - choose a different base.\n"},
        {checkBaseInRange, 0x101, 1, "The base must lie between 2 and 2147483647 - choose a different base.\n"},
        {checkBaseInRange, 0x3, 2147483648u,
         "The base must lie between 2 and 2147483647 - choose a different base.\n"},
        {checkBaseInRange, 0x3, 2, ""},
        {checkBaseInRange, 0x8002, 2147483647, ""},
    };
    // std::hex stays in force for the rest of the message, so a failing base is printed in
    // hexadecimal too: 10 appears as a.
    for (const Case& c : cases) EXPECT_EQ(c.rule(c.mode, c.base), c.message) << std::hex << c.mode << " " << c.base;
    EXPECT_EQ(BaseRules[0], checkBaseForFive);
    EXPECT_EQ(BaseRules[3], checkFixedKBase);
    EXPECT_EQ(BaseRules[4], checkBaseInRange);
}

// The message comes only when both numbers are odd. With 3 and 5, b^n+k adds two odd numbers and
// is even for every n; with 5 and 7, k.b^n-1 takes one from an odd product. One even number of the
// two is enough to pass.
TEST(ParameterRules, FixedKParity) {
    const std::string odd = "k ought to be even for that fixed k sieve.\n";
    EXPECT_EQ(checkFixedKParity(0x8001, 3, 5), odd);
    EXPECT_EQ(checkFixedKParity(0x8001, 3, 4), "");
    EXPECT_EQ(checkFixedKParity(0x101, 2, 5), "");
    EXPECT_EQ(checkFixedKParity(0x102, 5, 7), odd);
    EXPECT_EQ(checkFixedKParity(0x141, 3, 7), "");  // primorial
    EXPECT_EQ(checkFixedKParity(0x1, 3, 7), "");    // fixed n
}

TEST(ParameterRules, ProductK) {
    EXPECT_EQ(checkProductK(0x101, 2), "");
    EXPECT_EQ(checkProductK(0x102, 2), "");
    EXPECT_EQ(checkProductK(0x8001, 2), "This ought to be a k.2^n fixed k sieve...\n");
    EXPECT_EQ(checkProductK(0x101, 3), "This ought to be a k.2^n fixed k sieve...\n");
    EXPECT_EQ(checkProductK(0x141, 2), "This ought to be a k.2^n fixed k sieve...\n");
    EXPECT_EQ(checkProductK(0x1, 2), "This ought to be a k.2^n fixed k sieve...\n");

    SieveParams sieve;
    sieve.mode = 0x101;
    takeProductK(sieve, "3*5*7");
    EXPECT_EQ(sieve.kFactors, (std::vector<uint64_t>{3, 5, 7}));
    EXPECT_TRUE(sieve.kIsProduct);
    // The product 105 is not multiplied out here: the factors carry it, and fixedValue is 1.
    EXPECT_EQ(sieve.fixedValue, 1);
    // Taking the product sets bit 0x40, which gives the very word that checkProductK refuses
    // above, so the check has to come before the take.
    EXPECT_EQ(sieve.mode, 0x141u);
    // The first factor is 2^64 - 1, the largest uint64_t, and must come through unchanged.
    EXPECT_EQ(splitProduct("18446744073709551615*2"), (std::vector<uint64_t>{18446744073709551615u, 2}));
    // An empty factor is kept as 0, not skipped.
    EXPECT_EQ(splitProduct("*3"), (std::vector<uint64_t>{0, 3}));
    // A factor beyond 64 bits is held at the largest value and does not wrap round.
    EXPECT_EQ(splitProduct("99999999999999999999999"), (std::vector<uint64_t>{UINT64_MAX}));
}

TEST(ParameterRules, PrimorialArgument) {
    Tables::build();
    EXPECT_EQ(primorialMaximumDigits(), 119248);
    EXPECT_EQ(checkPrimorialArgument(274579), "");
    EXPECT_EQ(checkPrimorialArgument(274580),
              "The maximum value for a primorial is 274579#.\n"
              "What are you thinking of? That has got about 119248 decimal digits!\n");
    EXPECT_EQ(primeAtMost(1000), 997);
    EXPECT_EQ(primeAtMost(997), 997);
    EXPECT_EQ(primeAtMost(274579), 274579);
    EXPECT_EQ(primeAtMost(3), 3);
    EXPECT_EQ(primeAtMost(4), 3);
    // No prime is reported for 2; the answer 0 has to be told apart from a prime.
    EXPECT_EQ(primeAtMost(2), 0);
    // Bit 0x100 decides the letter in the message: n without it, k with it.
    EXPECT_EQ(primeValueMessage(0x41, 997), "Prime value for n = 997\n");
    EXPECT_EQ(primeValueMessage(0x141, 13), "Prime value for k = 13\n");
    int drawn = 0;
    for (int i = 0; i < 1000; ++i) drawn += primorialAsideDrawn();
    // A band, not an exact count: 101 to 299 hits in the 1000 calls pass.
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, 300);
    // rfind with position 0 can match only at the start, so this checks the opening line and
    // leaves the rest of the text free.
    EXPECT_EQ(std::string(PrimorialAside).rfind("Don't curse *me*, blame the idiot who wrote me!\n", 0), 0u);
}

TEST(ParameterRules, RangeOrder) {
    EXPECT_EQ(checkRangeOrder(100, 50), "High limit must be >= Low limit !\n");
    // Equal limits are a valid range of one value.
    EXPECT_EQ(checkRangeOrder(50, 50), "");
    EXPECT_EQ(checkRangeOrder(1, 100000), "");
}
}  // namespace
