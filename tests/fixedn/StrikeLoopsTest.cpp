// The strike loops' own behaviour: the class window, the hand-overs between
// loop variants, the multi-form batch, the pacing and the endings when the
// store runs empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include "control/ScratchDirectory.h"
#include "files/Progress.h"
#include "files/Removal.h"
#include "fixedn/ResidueMembers.h"
#include "fixedn/StrikeHarness.h"
#include "fixedn/StrikeLoopsShared.h"
#include "kernel/PrimeSource.h"
#include "kernel/ResidueBlock.h"

namespace {
std::time_t fakeNow = 1000;
std::time_t fakeClock() { return fakeNow; }
}  // namespace

class StrikeLoopBehaviour : public StrikeBench {
protected:
    void SetUp() override {
        StrikeBench::SetUp();
        savedClock = currentTime;
        currentTime = fakeClock;
        Progress::resetRateWindow();
    }
    void TearDown() override {
        currentTime = savedClock;
        StrikeBench::TearDown();
    }

    // A bitmap of every candidate of family.
    void bitmapOf(const Family& family) {
        setRun(family, false);
        std::vector<int64_t> values;
        for (int64_t k = family.kmin; k <= family.kmax; ++k)
            if (FamilyOracle::isCandidate(family, k)) values.push_back(k);
        fillStore(StoreKind::Bitmap, values, 1);
    }

    // The candidates of the range minus those given.
    std::vector<int64_t> allBut(const Family& family, std::vector<int64_t> gone) {
        std::vector<int64_t> kept;
        for (int64_t k = family.kmin; k <= family.kmax; ++k)
            if (FamilyOracle::isCandidate(family, k) && std::find(gone.begin(), gone.end(), k) == gone.end())
                kept.push_back(k);
        return kept;
    }

    // One strike of the run's loop, as the residue routines and the sieve
    // thread hand it: past the hand-over point of p first.
    void strikeAt(int64_t k0, int64_t p) {
        StrikeLoops::reach(run, p);
        run.loop(run, k0, p);
    }

    TimeSource savedClock = nullptr;
};

TEST_F(StrikeLoopBehaviour, ClassWindowParityAndRangeStart) {
    const Family family{0x1, 2, 10, 101, 200, 3};  // odd k only
    bitmapOf(family);
    // 102 is even: the class moves to 102 + 7 = 109, then steps by 14.
    StrikeLoops::singleFormBitmapLoop(run, 102, 7);
    // A class below the range starts at its first odd member at or above 101.
    StrikeLoops::singleFormBitmapLoop(run, 3, 11);  // 3 + 11.10 = 113
    EXPECT_EQ(survivorsInStore(),
              allBut(family, {109, 123, 137, 151, 165, 179, 193, 113, 135, 157, 179, 201}));
    // An even k0 pushed past rangeMax strikes nothing.
    const uint32_t before = store.survivors;
    StrikeLoops::largePrimeBitmapLoop(run, 196, 7);
    EXPECT_EQ(store.survivors, before);
}

// Two runs side by side, one of odd k only and one of every k: each keeps
// its own constants, loop and hand-over point, pacing and ending latch, and
// what one run sets or meets never shows in the other.
TEST_F(StrikeLoopBehaviour, TwoRunsKeepTheirOwnState) {
    const Family family{0x1, 2, 10, 101, 200, 3};
    bitmapOf(family);  // the fixture's run: odd k only
    RunContext every;
    every.parityRestricted = false;
    int64_t k0 = 102, step = 0;
    ASSERT_TRUE(StrikeLoops::Shared::classWindow(run, k0, 7, step));
    EXPECT_EQ(k0, 109);
    EXPECT_EQ(step, 14);
    k0 = 102;
    ASSERT_TRUE(StrikeLoops::Shared::classWindow(every, k0, 7, step));
    EXPECT_EQ(k0, 102);
    EXPECT_EQ(step, 7);

    StrikeLoops::install(run, &StrikeLoops::singleFormBitmapLoop);
    StrikeLoops::install(every, &StrikeLoops::multiFormBitmapLoop);
    EXPECT_EQ(run.loop, &StrikeLoops::singleFormBitmapLoop);
    EXPECT_EQ(run.handOverAt, StrikeLoops::SingleFormLimit + 1);
    EXPECT_EQ(every.loop, &StrikeLoops::multiFormBitmapLoop);
    EXPECT_EQ(every.handOverAt, StrikeLoops::MultiFormLimit + 1);
    StrikeLoops::reach(every, StrikeLoops::MultiFormLimit + 7);
    EXPECT_EQ(every.loop, &StrikeLoops::singleFormBitmapLoop);
    EXPECT_EQ(run.handOverAt, StrikeLoops::SingleFormLimit + 1);

    StrikeLoops::Shared::addWork(run, 1000);
    EXPECT_EQ(run.workCounter, 1100u);
    EXPECT_EQ(every.workCounter, 0u);

    runState = RunState::Sieving;
    testing::internal::CaptureStdout();
    Removal::endEmptiedStore(every, 23);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(every.ended, RunEnding::Kind::Emptied);
    EXPECT_EQ(every.endedAt, 23);
    EXPECT_EQ(run.ended, RunEnding::Kind::Going);
    EXPECT_EQ(run.endedAt, 0);
}

TEST_F(StrikeLoopBehaviour, SingleFormHandsOverAboveOneBillion) {
    const Family family{0x1, 2, 40, 1, 2001, 3};
    bitmapOf(family);
    StrikeLoops::install(run, StrikeLoops::select(run));
    EXPECT_EQ(run.loop, &StrikeLoops::singleFormBitmapLoop);
    strikeAt(1001, 1000000007);
    EXPECT_EQ(run.loop, &StrikeLoops::largePrimeBitmapLoop);
    EXPECT_EQ(survivorsInStore(), allBut(family, {1001}));
}

TEST_F(StrikeLoopBehaviour, MultiFormStrikesABatchWhenTheNextPrimeComes) {
    const Family family{0x3, 2, 40, 1, 200, 3};
    bitmapOf(family);
    StrikeLoops::install(run, StrikeLoops::select(run));
    ASSERT_EQ(run.loop, &StrikeLoops::multiFormBitmapLoop);
    strikeAt(5, 7);
    strikeAt(3, 7);
    EXPECT_EQ(store.survivors, 100u);  // gathered, not struck
    strikeAt(4, 11);  // 11's first class: 7's classes go
    std::vector<int64_t> gone;
    for (int64_t k = 3; k <= 200; k += 14) gone.push_back(k);
    for (int64_t k = 5; k <= 200; k += 14) gone.push_back(k);
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
    strikeAt(9, 11);
    // The driver's final call strikes the gathered batch and nothing of its own.
    run.loop(run, 1, 2);
    for (int64_t k = 15; k <= 200; k += 22) gone.push_back(k);  // 4 moves to 15
    for (int64_t k = 9; k <= 200; k += 22) gone.push_back(k);
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
    EXPECT_EQ(run.loop, &StrikeLoops::multiFormBitmapLoop);
}

TEST_F(StrikeLoopBehaviour, MultiFormSingleClassAndFlush) {
    const Family family{0x3, 2, 40, 1, 200, 3};
    bitmapOf(family);
    StrikeLoops::install(run, StrikeLoops::select(run));
    strikeAt(5, 7);
    StrikeLoops::flush(run, 11);  // before a save: a single gathered class is struck
    std::vector<int64_t> gone;
    for (int64_t k = 5; k <= 200; k += 14) gone.push_back(k);
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
    StrikeLoops::flush(run, 11);  // nothing left to strike
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
    // One class of the previous prime when the next arrives: single-form from now on.
    strikeAt(3, 7);
    strikeAt(9, 11);
    EXPECT_EQ(run.loop, &StrikeLoops::singleFormBitmapLoop);
    for (int64_t k = 3; k <= 200; k += 14) gone.push_back(k);
    for (int64_t k = 9; k <= 200; k += 22) gone.push_back(k);
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
}

TEST_F(StrikeLoopBehaviour, MultiFormHandsOverAboveOneHundredMillion) {
    const Family family{0x3, 2, 40, 1, 200, 3};
    bitmapOf(family);
    StrikeLoops::install(run, StrikeLoops::select(run));
    strikeAt(5, 7);
    strikeAt(3, 7);
    strikeAt(101, 100000007);
    StrikeLoops::flush(run, 100000037);  // the class of 101 waits in the strike queue
    EXPECT_EQ(run.loop, &StrikeLoops::singleFormBitmapLoop);
    std::vector<int64_t> gone{101};
    for (int64_t k = 3; k <= 200; k += 14) gone.push_back(k);
    for (int64_t k = 5; k <= 200; k += 14) gone.push_back(k);
    EXPECT_EQ(survivorsInStore(), allBut(family, gone));
    EXPECT_EQ(store.survivors, allBut(family, gone).size());
}

// A residue routine's block that crosses 10^8 strikes its primes below it
// through the multi-form loop and hands over at the first one above it: the
// single-form loop is the run's loop after the block, and the store holds the
// oracle's survivors of the block's primes (base 3 steps its second position
// with the b^-1 passed along with each residue).  The candidates are the first
// k of every class of those primes and their neighbours.
TEST_F(StrikeLoopBehaviour, AResidueBlockHandsOverAtThePrimeThatReachesThePoint) {
    PrimeSource::init();
    const int64_t sievedTo = StrikeLoops::MultiFormLimit - 300;
    std::vector<uint64_t> block;
    for (mpz_class q = static_cast<unsigned long>(sievedTo); block.size() < ResidueBlock::Width;) {
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        block.push_back(q.get_ui());
    }
    ASSERT_LT(block.front(), static_cast<uint64_t>(StrikeLoops::MultiFormLimit));
    ASSERT_GT(block.back(), static_cast<uint64_t>(StrikeLoops::MultiFormLimit));
    for (const Family& family : {Family{0x3, 2, 40, 1, 200000000, 3}, Family{0xA, 3, 40, 2, 200000000, 3}}) {
        std::vector<int64_t> ks;
        for (uint64_t q : block)
            for (const FamilyMember& form : FamilyOracle::members(family)) {
                const mpz_class m = static_cast<unsigned long>(q);
                mpz_class inverse, first;
                if (!mpz_invert(inverse.get_mpz_t(), mpz_class(form.multiplier % m).get_mpz_t(), m.get_mpz_t()))
                    continue;
                first = -form.constant * inverse;
                mpz_fdiv_r(first.get_mpz_t(), first.get_mpz_t(), m.get_mpz_t());
                for (int64_t k : {first.get_si(), first.get_si() + static_cast<int64_t>(q)})
                    for (int64_t v : {k, k + 2})
                        if (v >= family.kmin && v <= family.kmax && FamilyOracle::isCandidate(family, v))
                            ks.push_back(v);
            }
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        setRun(family, false);
        fillStore(StoreKind::Bitmap, ks, sievedTo);
        run.fetchLimit = INT64_MAX;
        run.strike = StrikeRoutines::select(family.mode, family.base, false);
        ThreadedForm threaded;
        run.residue = ResidueMembers::choose(family.mode, family.base, static_cast<uint32_t>(family.n), run.strike,
                                             threaded);
        StrikeLoops::install(run, StrikeLoops::select(run));
        ASSERT_EQ(run.loop, &StrikeLoops::multiFormBitmapLoop);
        PrimeSource::start(sievedTo);
        int64_t p = static_cast<int64_t>(PrimeSource::next());
        run.residue(run, p);
        StrikeLoops::flush(run, p);
        EXPECT_EQ(run.loop, &StrikeLoops::singleFormBitmapLoop) << family.base;
        EXPECT_EQ(run.handOverAt, StrikeLoops::SingleFormLimit + 1) << family.base;
        const std::vector<int64_t> expected = FamilyOracle::survivors(family, ks, block);
        EXPECT_LT(expected.size(), ks.size()) << family.base;
        EXPECT_EQ(survivorsInStore(), expected) << family.base;
        CandidateStore::release();
    }
}

TEST_F(StrikeLoopBehaviour, LongChainsGatherMoreThan99Classes) {
    // BiTwin chain of 55 positions: 110 classes for each prime above 110.
    Family family{0x3F, 2, 200, 1, 20000, 55};
    bitmapOf(family);
    std::vector<uint64_t> primes;
    for (uint64_t p : FamilyOracle::oddPrimes(1300))
        if (p > 1000) primes.push_back(p);
    sieve(family, primes);
    std::vector<int64_t> all;
    for (int64_t k = 1; k <= 20000; k += 2) all.push_back(k);
    const std::vector<int64_t> expected = FamilyOracle::survivors(family, all, primes);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(survivorsInStore(), expected);
}

TEST_F(StrikeLoopBehaviour, SparseArrayHandsOverToLookups) {
    Family family{0x1, 2, 40, 1, 1, 3};
    std::vector<int64_t> values;
    for (int i = 0; i < 400; ++i) values.push_back(1 + 512 * i);
    family.kmax = values.back();
    setRun(family, false);
    fillStore(StoreKind::Array, values, 1);
    // x = ln(400) * 204288 / (400 * 2p) falls below 3 above p = 509.987.
    testing::internal::CaptureStdout();
    StrikeLoops::install(run, StrikeLoops::select(run));
    EXPECT_EQ(run.handOverAt, 510);
    const StrikeLoop first = run.loop;
    strikeAt(2, 499);  // even: the class is 501 (mod 998)
    const StrikeLoop afterFirst = run.loop;
    strikeAt(513, 521);
    const StrikeLoop afterSecond = run.loop;
    strikeAt(1, 1009);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, &StrikeLoops::sparseArrayLoop);
    EXPECT_EQ(afterFirst, &StrikeLoops::sparseArrayLoop);
    EXPECT_EQ(afterSecond, &StrikeLoops::normalArrayLoop);
    EXPECT_NE(shown.find("Using sparse array algorithm\n"), std::string::npos);
    EXPECT_NE(shown.find("Switching from sparse array algorithm to normal array algorithm\n"),
              std::string::npos);
    std::vector<int64_t> kept;
    for (int64_t v : values) {
        bool gone = (v >= 501 && (v - 501) % 998 == 0) || (v >= 513 && (v - 513) % 1042 == 0) ||
                    (v - 1) % 2018 == 0;
        if (!gone) kept.push_back(v);
    }
    EXPECT_LT(kept.size(), values.size());
    EXPECT_EQ(survivorsInStore(), kept);
    EXPECT_EQ(store.survivors, kept.size());
}

// The log names the values removed, also when the class starts below the
// range (the sparse pass has no window to move k0 into it).
TEST_F(StrikeLoopBehaviour, ArrayLoopsLogTheValuesTheyRemove) {
    const int64_t p = 4294967311;  // the first prime above 2^32
    const int64_t k0 = 12345;      // odd, below the range
    const std::vector<int64_t> values = {k0 + 2 * p, k0 + 2 * p + 2, k0 + 4 * p, k0 + 6 * p + 2, k0 + 8 * p};
    const std::string expected = "p=4294967311 divides k=" + std::to_string(k0 + 2 * p) + "\n" +
                                 "p=4294967311 divides k=" + std::to_string(k0 + 4 * p) + "\n" +
                                 "p=4294967311 divides k=" + std::to_string(k0 + 8 * p) + "\n";
    for (StrikeLoop loop : {&StrikeLoops::sparseArrayLoop, &StrikeLoops::normalArrayLoop, &StrikeLoops::fastArrayLoop}) {
        ScratchDirectory scratch(true);
        Family family{0x1, 2, 40, values.front(), values.back(), 3};
        setRun(family, false);
        fillStore(loop == &StrikeLoops::fastArrayLoop ? StoreKind::FastArray : StoreKind::Array, values, p);
        options.logRemoved = true;
        testing::internal::CaptureStdout();
        loop(run, k0, p);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(scratch.read("Cribler.del"), expected);
        EXPECT_EQ(survivorsInStore(), (std::vector<int64_t>{k0 + 2 * p + 2, k0 + 6 * p + 2}));
    }
}

TEST_F(StrikeLoopBehaviour, RemainingCriterionStopsTheRun) {
    const Family family{0x1, 2, 40, 1, 200, 3};
    bitmapOf(family);
    runState = RunState::Sieving;
    options.stopKind = StopKind::Remaining;
    options.stopValue = 90;
    StrikeLoops::singleFormBitmapLoop(run, 1, 101);  // 1 and 203: one removal
    EXPECT_EQ(runState.load(), RunState::Sieving);
    StrikeLoops::singleFormBitmapLoop(run, 3, 7);  // 3, 17, ...: 15 more
    EXPECT_EQ(runState.load(), RunState::Stop);
}

TEST_F(StrikeLoopBehaviour, PacingGrowsTheQuantumWhenReportsComeTooFast) {
    const Family family{0x1, 2, 40, 1, 2000, 3};
    bitmapOf(family);
    run.quantumStart = fakeNow;
    run.workQuantum = 10;
    testing::internal::CaptureStdout();
    StrikeLoops::singleFormBitmapLoop(run, 3, 7);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.workQuantum, 50u);  // dt = 0: five times
    EXPECT_EQ(run.workCounter, 0u);
    EXPECT_NE(shown.find("p=7 divides k=3"), std::string::npos) << shown;
    // Nothing removed since that report: the counter backs off by 100 only.
    run.workCounter = 1000;
    StrikeLoops::singleFormBitmapLoop(run, 3, 7);
    EXPECT_EQ(run.workCounter, 1000u + 2000 / 14 + 100 - 100);
}

TEST_F(StrikeLoopBehaviour, EmptiedSubRangeIsToldOnce) {
    const Family family{0x1, 2, 40, 3, 3, 3};
    bitmapOf(family);
    testing::internal::CaptureStdout();
    StrikeLoops::singleFormBitmapLoop(run, 3, 3);
    StrikeLoops::singleFormBitmapLoop(run, 3, 5);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.ended, RunEnding::Kind::Finished);
    EXPECT_EQ(shown.find("**** All values removed in this range.\n"),
              shown.rfind("**** All values removed in this range.\n"));
    EXPECT_NE(shown.find("**** All values removed in this range.\n"), std::string::npos);
}

// The loops only latch the ending of a main run whose store they empty, with
// the prime that emptied it: the driver saves with it and the main loop ends
// the program (SieveRunTest).
TEST_F(StrikeLoopBehaviour, EmptiedMainRunLatchesItsEndingOnce) {
    for (StoreKind kind : {StoreKind::Bitmap, StoreKind::Array, StoreKind::FastArray}) {
        Family family{0x1, 2, 40, 1, 1, 3};
        setRun(family, false);
        fillStore(kind, {1}, 1);
        params.sievedTo = 1;
        runState = RunState::Sieving;
        run.ended = RunEnding::Kind::Going;
        testing::internal::CaptureStdout();
        StrikeLoops::install(run, StrikeLoops::select(run));
        strikeAt(1, 23);
        Removal::endEmptiedStore(run, 29);
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(run.ended, RunEnding::Kind::Emptied) << nameOf(kind);
        EXPECT_EQ(run.endedAt, 23) << nameOf(kind);
        EXPECT_EQ(runState.load(), RunState::Stop) << nameOf(kind);
        const std::string message = "**** All values removed! You do not need to test these values!!\n";
        EXPECT_NE(shown.find(message), std::string::npos) << shown;
        EXPECT_EQ(shown.find(message), shown.rfind(message)) << shown;
        EXPECT_EQ(shown.find("in this range"), std::string::npos) << shown;
    }
}

// Primes far above the bitmap's size go through the strike queue: the store
// after a flush is the one that striking at once (verification on) gives,
// and the judge agrees on a window of it.
TEST_F(StrikeLoopBehaviour, QueuedStrikesMatchImmediateOnes) {
    std::vector<uint64_t> primes;
    for (uint64_t p : FamilyOracle::oddPrimes(1240000))
        if (p > 1200000) primes.push_back(p);
    for (SieveMode mode : {0x1u, 0x3u}) {
        const Family family{mode, 2, 40, 1, 3000000, 3};
        std::vector<std::vector<int64_t>> kept;
        for (bool immediate : {false, true}) {
            bitmapOf(family);
            options.verify = immediate;
            testing::internal::CaptureStdout();
            sieve(family, primes);
            testing::internal::GetCapturedStdout();
            kept.push_back(survivorsInStore());
            EXPECT_EQ(store.survivors, kept.back().size());
        }
        EXPECT_EQ(kept[0], kept[1]) << mode;
        std::vector<int64_t> window;
        for (int64_t k = 1; k <= 20000; k += 2) window.push_back(k);
        std::vector<int64_t> expected = FamilyOracle::survivors(family, window, primes);
        std::vector<int64_t> got(kept[0].begin(),
                                 std::lower_bound(kept[0].begin(), kept[0].end(), 20001));
        EXPECT_EQ(got, expected) << mode;
        EXPECT_LT(expected.size(), window.size());
    }
}
