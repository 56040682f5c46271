// The strike routines and loops against the GMP judge: every fixed-n type, in
// generalised, doubling and primorial forms, bases 2, 3, 10 and one above
// 255,255, with and without even k, chains of 3 and 5, normal and tiny
// variants, through the bitmap, the array and the fastarray.  The residues
// come from GMP, the survivor set from the judge, and every removal is
// verified on the way.
#include <gtest/gtest.h>

#include "fixedn/StrikeHarness.h"

namespace {
struct Case {
    Family family;
    bool tiny;
};

// n is the n a user types; kmin, kmax the dense range of the bitmap run.
const std::vector<Case> cases = {
    {{0x1, 2, 20, 1, 3000, 3}, false},       {{0x4001, 2, 20, 1, 3000, 3}, false},
    {{0x2, 3, 12, 1, 3000, 3}, false},       {{0x3, 10, 6, 1, 3000, 3}, false},
    {{0x3, 300007, 2, 1, 3000, 3}, false},   {{0x4003, 2, 15, 100, 3100, 3}, false},
    {{0xA, 2, 20, 1, 3000, 3}, false},       {{0xA, 3, 9, 1, 3000, 3}, false},
    {{0x40A, 10, 5, 1, 3000, 3}, false},     {{0x5, 10, 5, 1, 3000, 3}, false},
    {{0x405, 3, 9, 1, 3000, 3}, false},      {{0xF, 2, 20, 1, 3000, 3}, false},
    {{0x40F, 300007, 1, 1, 3000, 3}, false}, {{0xF, 3, 9, 1, 3000, 3}, false},
    {{0xB, 10, 5, 1, 3000, 3}, false},       {{0x40B, 3, 9, 1, 3000, 3}, false},
    {{0x7, 2, 20, 1, 3000, 3}, false},       {{0x407, 10, 5, 1, 3000, 3}, false},
    {{0x1D, 2, 20, 1, 3000, 3}, false},      {{0x1D, 10, 6, 1, 3000, 3}, false},
    {{0x2E, 3, 10, 1, 3000, 3}, false},      {{0x402E, 2, 20, 1, 3000, 3}, false},
    {{0x2A, 2, 20, 1, 3000, 3}, false},      {{0x2A, 10, 5, 1, 3000, 5}, false},
    {{0x15, 3, 9, 1, 3000, 5}, false},       {{0x15, 2, 20, 1, 3000, 3}, false},
    {{0x3F, 2, 20, 1, 3000, 5}, false},      {{0x3F, 300007, 1, 1, 3000, 3}, false},
    {{0x200, 2, 20, 1, 3000, 3}, false},     {{0x200, 3, 9, 1, 3000, 3}, false},
    {{0x200, 10, 5, 1, 3000, 3}, false},     {{0x200, 300007, 2, 1, 3000, 3}, false},
    {{0x83, 2, 20, 1, 3000, 3}, false},      {{0x4883, 3, 9, 1, 3000, 3}, false},
    {{0x883, 2, 20, 1, 3000, 3}, false},     {{0x1001, 10, 5, 1, 3000, 3}, false},
    {{0x1001, 2, 20, 1, 3000, 3}, false},
    // Primorial forms: B(j) = 2^j.k.P.
    {{0x41, 2, 13, 1, 3000, 3}, false},      {{0x42, 2, 13, 1, 3000, 3}, false},
    {{0x43, 2, 13, 1, 3000, 3}, false},      {{0x4A, 2, 13, 1, 3000, 3}, false},
    {{0x45, 2, 13, 1, 3000, 3}, false},      {{0x4F, 2, 13, 1, 3000, 3}, false},
    {{0x4B, 2, 13, 1, 3000, 3}, false},      {{0x47, 2, 13, 1, 3000, 3}, false},
    {{0x5D, 2, 13, 1, 3000, 3}, false},      {{0x6E, 2, 13, 1, 3000, 3}, false},
    {{0x6A, 2, 13, 1, 3000, 5}, false},      {{0x55, 2, 13, 1, 3000, 3}, false},
    {{0x7F, 2, 13, 1, 3000, 5}, false},      {{0x240, 2, 13, 1, 3000, 3}, false},
    {{0xC3, 2, 17, 1, 3000, 3}, false},      {{0x8C3, 2, 17, 1, 3000, 3}, false},
    // Tiny numbers: primes equal to some of them.
    {{0x1, 2, 2, 1, 3000, 3}, true},         {{0x3, 2, 2, 1, 3000, 3}, true},
    {{0x4003, 2, 1, 1, 3000, 3}, true},      {{0xA, 2, 1, 1, 3000, 3}, true},
    {{0x40F, 3, 1, 1, 3000, 3}, true},       {{0x2E, 2, 2, 1, 3000, 3}, true},
    {{0x3F, 3, 1, 1, 3000, 5}, true},        {{0x15, 2, 1, 1, 3000, 5}, true},
    {{0x83, 2, 1, 1, 3000, 3}, true},        {{0x883, 3, 1, 1, 3000, 3}, true},
    {{0x1001, 2, 1, 1, 3000, 3}, true},      {{0x200, 2, 3, 1, 3000, 3}, true},
    {{0x200, 3, 2, 1, 3000, 3}, true},       {{0x41, 2, 5, 1, 3000, 3}, true},
    {{0x43, 2, 3, 1, 3000, 3}, true},        {{0x5D, 2, 5, 1, 3000, 3}, true},
    {{0x240, 2, 5, 1, 3000, 3}, true},       {{0xC3, 2, 7, 1, 3000, 3}, true},
};

constexpr uint64_t PrimeBound = 3000;

std::string describe(const Case& c, StoreKind kind) {
    char text[160];
    std::snprintf(text, sizeof text, "mode 0x%x base %u n %d chain %d %s, %s", c.family.mode,
                  c.family.base, c.family.n, c.family.chainLength, c.tiny ? "tiny" : "normal",
                  nameOf(kind));
    return text;
}

// The values stored: the whole range for the bitmap; for the array and the
// fastarray, 100 candidates spaced 512 apart, far enough apart that the range
// exceeds the bitmap threshold and the fastarray fits.
std::vector<int64_t> candidatesFor(Family& family, StoreKind kind) {
    std::vector<int64_t> values;
    if (kind == StoreKind::Bitmap) {
        for (int64_t k = family.kmin; k <= family.kmax; ++k)
            if (FamilyOracle::isCandidate(family, k)) values.push_back(k);
        return values;
    }
    int64_t first = family.kmin;
    while (!FamilyOracle::isCandidate(family, first)) ++first;
    for (int i = 0; i < 100; ++i) values.push_back(first + 512 * i);
    family.kmin = values.front();
    family.kmax = values.back();
    return values;
}

// The primes to sieve with and the survivors the judge expects.  Families of
// many numbers lose every candidate of a small range to the smallest primes;
// for them the primes start higher, so that the comparison has survivors to
// look at (every class of every prime used is still struck and checked).
std::vector<int64_t> expectedSurvivors(const Family& family, const std::vector<int64_t>& values,
                                       std::vector<uint64_t>& primes) {
    std::vector<int64_t> expected;
    for (uint64_t cutoff : {0, 12, 40, 150, 600, 1500}) {
        primes.clear();
        for (uint64_t p : FamilyOracle::oddPrimes(PrimeBound))
            if (p > cutoff) primes.push_back(p);
        expected = FamilyOracle::survivors(family, values, primes);
        if (expected.size() >= 3) break;
    }
    return expected;
}
}  // namespace

class StrikeAgainstOracle : public StrikeBench {};

TEST_F(StrikeAgainstOracle, EveryTypeEveryStore) {
    for (StoreKind kind : {StoreKind::Bitmap, StoreKind::Array, StoreKind::FastArray}) {
        for (const Case& c : cases) {
            Family family = c.family;
            std::vector<int64_t> values = candidatesFor(family, kind);
            setRun(family, c.tiny);
            fillStore(kind, values, 100000);
            ASSERT_EQ(store.isBitmap, kind == StoreKind::Bitmap) << describe(c, kind);
            ASSERT_EQ(store.isFastArray, kind == StoreKind::FastArray) << describe(c, kind);
            std::vector<uint64_t> primes;
            std::vector<int64_t> expected = expectedSurvivors(family, values, primes);
            ASSERT_FALSE(expected.empty()) << describe(c, kind);
            EXPECT_LT(expected.size(), values.size()) << describe(c, kind);
            StrikeLoops::startRun();
            sieve(family, primes);
            EXPECT_EQ(survivorsInStore(), expected) << describe(c, kind);
            EXPECT_EQ(store.survivors, expected.size()) << describe(c, kind);
        }
    }
}
