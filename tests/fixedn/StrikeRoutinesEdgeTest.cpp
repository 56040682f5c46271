// The strike routines on hand-worked primes: the classes they hand to the
// loop, in order, for the normal and tiny variants.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fixedn/StrikeHarness.h"

namespace {
std::vector<std::pair<int64_t, int64_t>> calls;
void recordingLoop(RunContext&, int64_t k0, int64_t p) { calls.emplace_back(k0, p); }

using Calls = std::vector<std::pair<int64_t, int64_t>>;
}  // namespace

class StrikeRoutineClasses : public StrikeBench {
protected:
    // The classes that the routine of family hands over for prime p.
    Calls classesFor(const Family& family, bool tiny, int64_t p) {
        setRun(family, tiny);
        calls.clear();
        run.loop = recordingLoop;
        int64_t r = 0;
        uint64_t binv = 0;
        EXPECT_TRUE(residueOf(family, static_cast<uint64_t>(p), r, binv));
        StrikeRoutines::select(family.mode, family.base, tiny)(run, p, r, binv);
        return calls;
    }
};

TEST_F(StrikeRoutineClasses, TwinBase2) {
    // r = 2^-4 mod 7 = 4: 4.16-1 = 63 and 3.16+1 = 49.
    EXPECT_EQ(classesFor({0x3, 2, 4, 1, 100, 3}, false, 7), (Calls{{4, 7}, {3, 7}}));
}

TEST_F(StrikeRoutineClasses, PositionsHalveForBase2) {
    // CC k.16+1 & k.32+1, p = 7: r = 4 is even and halves to 2: classes 3 and 5.
    EXPECT_EQ(classesFor({0x5, 2, 4, 1, 100, 3}, false, 7), (Calls{{3, 7}, {5, 7}}));
    // k.8+1 & k.16+1: r = 8^-1 mod 7 = 1 is odd and halves to (1 + 7) / 2 = 4.
    EXPECT_EQ(classesFor({0x5, 2, 3, 1, 100, 3}, false, 7), (Calls{{6, 7}, {3, 7}}));
}

TEST_F(StrikeRoutineClasses, GeneralisedAndDoublingPositionsDiffer) {
    // SG base 10, n = 1, p = 7: k.10-1 and k.100-1 (k = 5, 4), or 2k.10-1 (k = 6).
    EXPECT_EQ(classesFor({0xA, 10, 1, 1, 100, 3}, false, 7), (Calls{{5, 7}, {4, 7}}));
    EXPECT_EQ(classesFor({0x40A, 10, 1, 1, 100, 3}, false, 7), (Calls{{5, 7}, {6, 7}}));
}

TEST_F(StrikeRoutineClasses, ClassesAboveTheRangeAreSkipped) {
    // Twin, 2^4, p = 7: the -1 class starts at 4 and the +1 class at 3.
    EXPECT_EQ(classesFor({0x3, 2, 4, 1, 3, 3}, false, 7), (Calls{{3, 7}}));
}

TEST_F(StrikeRoutineClasses, TinyKeepsTheNumberThatIsP) {
    // k.4+1 with p = 13: the first k is 3, and 3.4+1 = 13 itself.
    EXPECT_EQ(classesFor({0x1, 2, 2, 1, 100, 3}, true, 13), (Calls{{16, 13}}));
    EXPECT_EQ(classesFor({0x1, 2, 2, 1, 100, 3}, false, 13), (Calls{{3, 13}}));
}

TEST_F(StrikeRoutineClasses, TinyMovesOnlyTheFormWhoseNumberIsP) {
    // Twin k.4+/-1 with p = 13: k = 3 gives 13 = p (kept), but k = 10 gives
    // 39 = 3.13 for the -1 form and must still be struck.
    EXPECT_EQ(classesFor({0x3, 2, 2, 1, 100, 3}, true, 13), (Calls{{10, 13}, {16, 13}}));
    // SG k.2-1 & k.4-1, p = 5: k = 3 gives 5 = p; k = 3 also gives 11 (no),
    // the position-1 class starts at 4 (15 = 3.5) and stays.
    EXPECT_EQ(classesFor({0xA, 2, 1, 1, 100, 3}, true, 5), (Calls{{8, 5}, {4, 5}}));
}

// Two runs of one tiny routine side by side, each with its own b^n: k.4+1
// keeps 3.4+1 = 13 itself, k.16+1 strikes 4.16+1 = 65 = 5.13.  Both runs
// are set up before either strikes, so a value shared between them would
// give one run the other's power.
TEST_F(StrikeRoutineClasses, TwoRunsEachStrikeWithTheirOwnPower) {
    const StrikeRoutine routine = StrikeRoutines::select(0x1, 2, true);
    params.rangeMin = 1;
    params.rangeMax = 100;
    RunContext four, sixteen;
    four.tinyMode = sixteen.tinyMode = true;
    four.powerValue = 4;
    sixteen.powerValue = 16;
    four.loop = sixteen.loop = recordingLoop;
    calls.clear();
    int64_t p = 13;
    routine(four, p, 10, 0);     // 4^-1 = 10 (mod 13): k = 3
    routine(sixteen, p, 9, 0);   // 16^-1 = 9 (mod 13): k = 4
    routine(four, p, 10, 0);
    EXPECT_EQ(calls, (Calls{{16, 13}, {4, 13}, {16, 13}}));
}

TEST_F(StrikeRoutineClasses, TinyChainAndProgression) {
    // CC 2nd kind 2k+1, 4k+1, 8k+1 with p = 5: 2.2+1 = 5 and 4.1+1 = 5 are p
    // itself (their classes start at 7 and 6); 8.3+1 = 25 is struck at 3.
    EXPECT_EQ(classesFor({0x15, 2, 1, 1, 100, 3}, true, 5), (Calls{{7, 5}, {6, 5}, {3, 5}}));
    // 2^3+2k-1 = 11 at k = 2: the class of 11 starts one step later.
    EXPECT_EQ(classesFor({0x200, 2, 3, 1, 100, 3}, true, 11), (Calls{{13, 11}}));
    EXPECT_EQ(classesFor({0x200, 2, 3, 1, 100, 3}, false, 11), (Calls{{2, 11}}));
}

TEST_F(StrikeRoutineClasses, TupleOffsets) {
    // 3-tuple k.2+/-1, k.2+5 with p = 5: 5r = 0 (mod 5), so the +5 class is 5, 10, ...
    EXPECT_EQ(classesFor({0x83, 2, 1, 1, 100, 3}, false, 5), (Calls{{3, 5}, {2, 5}, {5, 5}}));
    // k.10+1 & 2k.10+3: the second form halves the residue whatever the base.
    Calls sg = classesFor({0x1001, 10, 1, 1, 100, 3}, false, 7);
    ASSERT_EQ(sg.size(), 2u);
    EXPECT_EQ((sg[1].first * 20 + 3) % 7, 0);
    EXPECT_EQ((sg[0].first * 10 + 1) % 7, 0);
}

TEST_F(StrikeRoutineClasses, SelectionTable) {
    EXPECT_EQ(StrikeRoutines::select(0x8001, 2, false), nullptr);
    EXPECT_EQ(StrikeRoutines::select(0x101, 2, true), StrikeRoutines::select(0x1, 2, false));
    EXPECT_EQ(StrikeRoutines::select(0x141, 2, false), StrikeRoutines::select(0x1, 2, false));
    EXPECT_NE(StrikeRoutines::select(0x3, 2, false), StrikeRoutines::select(0x3, 10, false));
    EXPECT_NE(StrikeRoutines::select(0x3, 2, true), StrikeRoutines::select(0x3, 2, false));
    EXPECT_TRUE(StrikeRoutines::isNormalRoutineOf(StrikeRoutines::select(0x4003, 2, false), 0x3));
    EXPECT_FALSE(StrikeRoutines::isNormalRoutineOf(StrikeRoutines::select(0x3, 2, true), 0x3));
    for (SieveMode code : {0x1u, 0x2u, 0x3u, 0xAu, 0x5u, 0xFu, 0xBu, 0x7u, 0x1Du, 0x2Eu, 0x2Au,
                           0x15u, 0x3Fu, 0x200u, 0x83u, 0x883u, 0x1001u})
        EXPECT_NE(StrikeRoutines::select(code, 3, true), nullptr) << code;
}
