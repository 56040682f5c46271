// The catalogue over every type of both modes: codes, numbers, letters, names
// and the two questions, checked against the table written out once more here.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/SieveCatalogue.h"

namespace {
// Holds the table of sieve types a second time and compares the catalogue with it in both
// directions: from a type's index to its mode word, and from the word back to index, letter and
// name. A row's position is its type index, so one loop counter serves both sides. Each row holds
// the bare code, and the loop adds the flag bits it expects. The other tests cover the questions
// that depend on index and base, flagged words spelled out as numbers, and words or indexes that
// have no entry.
struct Row {
    SieveMode code;
    char letter;
    bool fixedK;
    const char* generalised;
    const char* doubling;
    const char* primorial;  // nullptr: not offered in primorial mode
};

// The order is part of what is tested: moving or inserting a row shifts the index of those after
// it. The three rows without a primorial name stand last, which leaves indexes 0 to 17 for
// primorial mode.
const Row rows[] = {
    {0x1, 'P', false, "k.b^n+1", "k.b^n+1", "k.n#+1"},
    {0x2, 'M', false, "k.b^n-1", "k.b^n-1", "k.n#-1"},
    {0x3, 'T', false, "Twin: k.b^n+/-1", "Twin: k.b^n+/-1", "Twin: k.n#+/-1"},
    {0xA, 'S', false, "SG: k.b^n-1 & k.b^(n+1)-1", "SG: k.b^n-1 & 2k.b^n-1", "SG: k.n#-1 & 2.k.n#-1"},
    {0x5, 'C', false, "CC: k.b^n+1 & k.b^(n+1)+1", "CC: k.b^n+1 & 2k.b^n+1", "CC: k.n#+1 & 2.k.n#+1"},
    {0xF, 'B', false, "BiTwin: k.b^n+/-1 & k.b^(n+1)+/-1", "BiTwin: k.b^n+/-1 & 2k.b^n+/-1",
     "BiTwin: k.n#+/-1 & 2.k.n#+/-1"},
    {0xB, 'J', false, "Twin/SG: k.b^n+/-1 & k.b^(n+1)-1", "Twin/SG: k.b^n+/-1 & 2k.b^n-1",
     "Twin/SG: k.n#+/-1 & 2.k.n#-1"},
    {0x7, 'K', false, "Twin/CC: k.b^n+/-1 & k.b^(n+1)+1", "Twin/CC: k.b^n+/-1 & 2k.b^n+1",
     "Twin/CC: k.n#+/-1 & 2.k.n#+1"},
    {0x1D, 'Y', false, "LP: k.b^n+/-1 & k.b^(n-1)+1 & k.b^(n+1)+1", "LP: k.b^n+/-1 & k.b^(n-1)+1 & k.b^(n+1)+1",
     "LP: k.n#+/-1 & (1/2).k.n#+1 & 2.k.n#+1"},
    {0x2E, 'Z', false, "LM: k.b^n+/-1 & k.b^(n-1)-1 & k.b^(n+1)-1", "LM: k.b^n+/-1 & k.b^(n-1)-1 & k.b^(n+1)-1",
     "LM: k.n#+/-1 & (1/2).k.n#-1 & 2.k.n#-1"},
    {0x2A, '1', false, "CC 1st kind", "CC 1st kind", "CC 1st kind"},
    {0x15, '2', false, "CC 2nd kind", "CC 2nd kind", "CC 2nd kind"},
    {0x3F, '3', false, "BiTwin", "BiTwin", "BiTwin"},
    {0x200, 'A', false, "AP: b^n+2k-1 (-2 if b is odd)", "AP: b^n+2k-1 (-2 if b is odd)", "AP: n#+2k-1"},
    {0x83, 'T', false, "3-tuple: k.b^n+/-1 & k.b^n+5", "3-tuple: k.b^n+/-1 & k.b^n+5",
     "3-tuple: k.n#/5+/-1 & k.n#/5+5"},
    {0x883, 'T', false, "4-tuple: k.b^n+/-1, +5, +7", "4-tuple: k.b^n+/-1, +5, +7",
     "4-tuple: k.n#/35+/-1, +5, +7"},
    {0x101, 'P', true, "k.b^n+1 with k fixed", "k.b^n+1 with k fixed", "PrimoProth: k#.2^n+1 with k fixed"},
    {0x102, 'M', true, "k.b^n-1 with k fixed", "k.b^n-1 with k fixed", "PrimoProth: k#.2^n-1 with k fixed"},
    {0x1001, 'P', false, "SG: k.b^n+1 & 2k.b^n+3", "SG: k.b^n+1 & 2k.b^n+3", nullptr},
    {0x8001, 'P', true, "b^n+k with k fixed", "b^n+k with k fixed", nullptr},
    {0x8002, 'M', true, "b^n-k with k fixed", "b^n-k with k fixed", nullptr},
};

TEST(SieveCatalogue, TypeCounts) {
    EXPECT_EQ(SieveCatalogue::typeCount(false), 21);
    EXPECT_EQ(SieveCatalogue::typeCount(true), 18);
    // The loops below count to a literal 21, so a shorter table would be read past its end.
    EXPECT_EQ(std::size(rows), 21u);
}

TEST(SieveCatalogue, EveryTypeOfBothModes) {
    for (int i = 0; i < 21; ++i) {
        const Row& row = rows[i];
        // The flags stand for primorial, doubling and even k, in that order; with none set the
        // word is the bare code.
        const SieveMode normal = SieveCatalogue::modeFor(i, false, false, false);
        EXPECT_EQ(normal, row.code) << i;
        EXPECT_EQ(SieveCatalogue::indexOf(normal), i) << i;
        EXPECT_EQ(SieveCatalogue::letterOf(normal), row.letter) << i;
        EXPECT_EQ(SieveCatalogue::isFixedK(normal), row.fixedK) << i;
        // The letter names the value that varies: n when k is fixed, otherwise k.
        EXPECT_EQ(SieveCatalogue::varLetterOf(normal), row.fixedK ? 'n' : 'k') << i;
        EXPECT_STREQ(SieveCatalogue::nameOf(normal, i, false), row.generalised) << i;
        // Doubling must leave the index alone but can change the name: index 3 then reads 2k.b^n-1
        // where it had k.b^(n+1)-1.
        const SieveMode doubling = SieveCatalogue::modeFor(i, false, true, false);
        EXPECT_EQ(doubling, row.code | Mode::Doubling) << i;
        EXPECT_EQ(SieveCatalogue::indexOf(doubling), i) << i;
        EXPECT_STREQ(SieveCatalogue::nameOf(doubling, i, false), row.doubling) << i;
        const SieveMode evenK = SieveCatalogue::modeFor(i, false, false, true);
        EXPECT_EQ(evenK, row.code | Mode::EvenK) << i;
        // modeFor has no flag for OddNOnly, so it is added by hand; index and letter must ignore
        // it just as they ignore EvenK.
        EXPECT_EQ(SieveCatalogue::indexOf(evenK | Mode::OddNOnly), i) << i;
        EXPECT_EQ(SieveCatalogue::letterOf(evenK | Mode::OddNOnly), row.letter) << i;
        // Keeps rows 18 to 20, whose primorial name is null, out of the primorial checks.
        if (i < 18) {
            const SieveMode primorial = SieveCatalogue::modeFor(i, true, false, false);
            EXPECT_EQ(primorial, row.code | Mode::Primorial) << i;
            EXPECT_EQ(SieveCatalogue::indexOf(primorial), i) << i;
            EXPECT_EQ(SieveCatalogue::letterOf(primorial), row.letter) << i;
            EXPECT_STREQ(SieveCatalogue::nameOf(primorial, i, false), row.primorial) << i;
            // With the last argument true, even a primorial word yields the generalised name.
            EXPECT_STREQ(SieveCatalogue::nameOf(primorial, i, true), row.generalised) << i;
        }
    }
}

TEST(SieveCatalogue, Questions) {
    for (int i = 0; i < 21; ++i) {
        // These types pair a term with its successor. At base 2, k.2^(n+1) equals 2k.2^n, so both
        // readings agree and no question is expected; at base 3 the successor is 3k.3^n and they
        // differ.
        const bool chainPair = i >= 3 && i <= 7;
        // Index 13 is the AP type, and the other four are the types with k fixed.
        const bool noEvenK = i == 13 || i == 16 || i == 17 || i == 19 || i == 20;
        for (uint32_t base : {2u, 3u, 10u}) {
            EXPECT_EQ(SieveCatalogue::asksGeneralised(i, base, false), chainPair && base != 2) << i << " " << base;
            EXPECT_EQ(SieveCatalogue::asksEvenK(i, base, false), !noEvenK && base == 2) << i << " " << base;
            EXPECT_FALSE(SieveCatalogue::asksGeneralised(i, base, true));
            EXPECT_FALSE(SieveCatalogue::asksEvenK(i, base, true));
        }
        // Depends on the index alone, so it stands outside the loop over the bases.
        EXPECT_EQ(SieveCatalogue::takesChainLength(i), i >= 10 && i <= 12) << i;
    }
}

// The words are literal numbers here, so a changed flag constant shows up, which the loop above
// would follow silently. For example 0xA with doubling 0x400 is 0x40A, and 0x200 with primorial
// 0x40 is 0x240.
TEST(SieveCatalogue, WordsWithFlags) {
    EXPECT_EQ(SieveCatalogue::modeFor(3, false, true, false), 0x40Au);
    EXPECT_EQ(SieveCatalogue::modeFor(0, false, false, true), 0x4001u);
    EXPECT_EQ(SieveCatalogue::modeFor(13, true, false, false), 0x240u);
    EXPECT_EQ(SieveCatalogue::indexOf(0x4083), 14);
    EXPECT_EQ(SieveCatalogue::indexOf(0x141), 16);
    EXPECT_EQ(SieveCatalogue::indexOf(0x8002), 20);
    EXPECT_EQ(SieveCatalogue::indexOf(0x40F), 5);
    // Bit 0x2000 is dropped in the lookup, which leaves 0x101 at index 16.
    EXPECT_EQ(SieveCatalogue::indexOf(0x2101), 16);
    EXPECT_EQ(SieveCatalogue::letterOf(0x883), 'T');
    EXPECT_EQ(SieveCatalogue::letterOf(0x1001), 'P');
    EXPECT_EQ(SieveCatalogue::letterOf(0x240), 'A');
    EXPECT_EQ(SieveCatalogue::letterOf(0x142), 'M');
    EXPECT_EQ(SieveCatalogue::letterOf(0x1D), 'Y');
    EXPECT_STREQ(SieveCatalogue::nameOf(0x141, 16, true), "k.b^n+1 with k fixed");
    EXPECT_STREQ(SieveCatalogue::nameOf(0x141, 16, false), "PrimoProth: k#.2^n+1 with k fixed");
}

TEST(SieveCatalogue, WordsOutsideTheCatalogue) {
    // 0x301 combines the bits of 0x200 and 0x101, both in the table, yet has no row itself: a
    // lookup must match the whole code, not one bit of it.
    for (SieveMode mode : {0x0u, 0x4u, 0x301u, 0x8003u, 0x10000u})
        EXPECT_EQ(SieveCatalogue::indexOf(mode), -1) << mode;
    for (SieveMode mode : {0x0u, 0x4u, 0x301u, 0x10000u}) EXPECT_EQ(SieveCatalogue::letterOf(mode), '\0') << mode;
    EXPECT_STREQ(SieveCatalogue::nameOf(0x1, -1, false), "");
    EXPECT_STREQ(SieveCatalogue::nameOf(0x1, 21, false), "");
    // Index 18 exists in normal mode but has no primorial name; the answer is an empty string,
    // never a null pointer.
    EXPECT_STREQ(SieveCatalogue::nameOf(0x41, 18, false), "");
}
}  // namespace
