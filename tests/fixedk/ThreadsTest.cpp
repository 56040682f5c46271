// Worker threads change nothing that a fixed-k run writes: the sieve file,
// Cribler.del (removals by primes above 10^6) and the closing count equal
// those of one thread, for every form (the base-2 driver and the routines of
// the other forms), in tiny mode and when the Remaining criterion stops the
// run.  The windows of the workers are cut short so that the runs cross many.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/Removal.h"
#include "fixedk/FixedKHarness.h"
#include "fixedn/SameWithThreads.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"
#include "support/FamilyOracle.h"

namespace {

using namespace FixedKHarness;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;

using SameWithThreads::expectSame;
using SameWithThreads::Written;

struct Outcome : Written {
    int64_t sievedTo = 0;
};

template <typename Adjust>
Outcome run(const FixedKFamily& family, int64_t upTo, unsigned threads, Adjust adjust) {
    RunPlace place;
    const FixedKFile file = runNewHere(family, upTo, [&] {
        options.Threads = threads;
        options.logRemoved = true;
        adjust();
    });
    Outcome out;
    static_cast<Written&>(out) = SameWithThreads::collect(place);
    out.sievedTo = file.sievedTo;
    return out;
}

using FixedKThreadsTest = SameWithThreads::ShortWindows<300000>;

// The same, with the workers made to sieve as a team from the start (as they
// do deep down), where their primes strike often.
class FixedKTeamTest : public FixedKThreadsTest {
protected:
    void SetUp() override {
        FixedKThreadsTest::SetUp();
        PrimeWindows::teamDepth = 0;
    }
    void TearDown() override {
        PrimeWindows::teamDepth = PrimeWindows::DefaultTeamDepth;
        FixedKThreadsTest::TearDown();
    }
};

void everyFormWritesTheSameFileAndLog(const std::vector<FixedKFamily>& families) {
    const int64_t upTo = 3000000;
    for (const FixedKFamily& family : families) {
        const Outcome one = run(family, upTo, 1, [] {});
        ASSERT_GE(one.sievedTo, upTo - 1) << describe(family);
        ASSERT_FALSE(one.count.empty()) << describe(family);
        for (unsigned threads : {2u, 3u})
            expectSame(run(family, upTo, threads, [] {}), one, describe(family) + " threads " + std::to_string(threads));
    }
}

TEST_F(FixedKThreadsTest, EveryFormWritesTheSameFileAndLog) {
    everyFormWritesTheSameFileAndLog({
        {Plus, 2, 3, {}, 1, 20000},          {Minus, 2, 5, {}, 1, 20000},    // the base-2 driver
        {Plus, 2, 7, {}, 1, 2000},                                            // a short range
        {Plus, 3, 2, {}, 1, 20000},          {Minus, 10, 9, {}, 1, 20000},   // general bases
        {Minus | Mode::Primorial, 2, 11, {}, 1, 20000},                       // k#
        {Plus | Mode::Primorial, 2, 1, {3, 5, 7}, 1, 20000},                  // product k
        {PowerPlus, 2, 3, {}, 1, 20000},     {PowerMinus, 10, 9, {}, 1, 5000},
        {Plus | Mode::OddNOnly, 2, 3, {}, 1, 20000},
    });
}

// The team's windows carry the same work as the lone workers': the base-2
// driver, a general base and a power form are enough.
TEST_F(FixedKTeamTest, FormsWriteTheSameFileAndLog) {
    everyFormWritesTheSameFileAndLog(
        {{Plus, 2, 3, {}, 1, 20000}, {Minus, 10, 9, {}, 1, 20000}, {PowerMinus, 10, 9, {}, 1, 5000}});
}

TEST_F(FixedKThreadsTest, ThreadedRunsAgreeWithTheOracle) {
    const std::vector<FixedKFamily> families = {{Minus, 2, 3, {}, 1, 3000}, {Plus, 6, 5, {}, 0, 3000}};
    for (const FixedKFamily& family : families) {
        RunPlace place;
        const FixedKFile file = runNewHere(family, 200000, [] { options.Threads = 2; });
        ASSERT_GE(file.sievedTo, 200000 - 1) << describe(family);
        EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo))) << describe(family);
    }
}

// Tiny ranges, where a prime may be one of the numbers and keeps its n.
TEST_F(FixedKThreadsTest, TinyRangesKeepTheirPrimes) {
    PrimeWindows::windowCap = 20011;
    for (const FixedKFamily& family : {FixedKFamily{Plus, 2, 3, {}, 1, 40}, FixedKFamily{Minus, 3, 2, {}, 1, 25}}) {
        const Outcome one = run(family, 0, 1, [] { options.stopKind = StopKind::Manual; });
        for (unsigned threads : {2u, 3u})
            expectSame(run(family, 0, threads, [] { options.stopKind = StopKind::Manual; }), one, describe(family));
    }
}

void theRemainingCriterionEndsOnTheSamePrime() {
    for (const FixedKFamily& family : {FixedKFamily{Minus, 2, 3, {}, 1, 20000}, FixedKFamily{Plus, 3, 2, {}, 1, 20000}}) {
        const Outcome full = run(family, 3000000, 1, [] {});
        const auto left = static_cast<int64_t>(std::count(full.file.begin(), full.file.end(), '\n')) - 1;
        auto stopAt = [left] {
            options.stopKind = StopKind::Remaining;
            options.stopValue = left + 3;
        };
        const Outcome one = run(family, 0, 1, stopAt);
        ASSERT_LT(one.sievedTo, full.sievedTo) << describe(family);
        ASSERT_GT(one.sievedTo, 1000000) << describe(family) << ": the stop should come in the threaded phase";
        for (unsigned threads : {2u, 3u}) expectSame(run(family, 0, threads, stopAt), one, describe(family));
    }
}
TEST_F(FixedKThreadsTest, TheRemainingCriterionEndsOnTheSamePrime) { theRemainingCriterionEndsOnTheSamePrime(); }
TEST_F(FixedKTeamTest, TheRemainingCriterionEndsOnTheSamePrime) { theRemainingCriterionEndsOnTheSamePrime(); }

// Deep runs sieve as a team of workers: 3.2^n-1 continued from 10^17 and
// from 10^18 over 1.2*10^7 (inside one segment of the generator, and across
// a segment's end) writes the same file and count with 1, 2 and 3 threads
// (2 only from 10^18, where placing a generator takes a second), and reaches
// its limit.
TEST_F(FixedKThreadsTest, DeepRunsWriteTheSameFile) {
    const FixedKFamily family{Minus, 2, 3, {}, 100000, 1000000};
    std::mt19937_64 random(5);
    std::vector<int64_t> ns;
    for (int i = 0; i < 900; ++i) ns.push_back(100000 + static_cast<int64_t>(random() % 900001));
    std::sort(ns.begin(), ns.end());
    ns.erase(std::unique(ns.begin(), ns.end()), ns.end());
    const uint64_t segment = PrimeSource::segmentSpan(), span = 12000000;
    for (const uint64_t from : {100000000000000000 / segment * segment + segment * 9 / 20,
                                (1000000000000000000 / segment + 1) * segment - 4000000}) {
        const auto deepRun = [&](unsigned threads) {
            RunPlace place;
            const FixedKFile file = runContinuedHere(family, static_cast<int64_t>(from), ns,
                                                     static_cast<int64_t>(from + span), [&] {
                                                         options.Threads = threads;
                                                         options.logRemoved = true;
                                                     });
            Outcome out;
            static_cast<Written&>(out) = SameWithThreads::collect(place);
            out.sievedTo = file.sievedTo;
            return out;
        };
        const Outcome one = deepRun(1);
        ASSERT_GE(one.sievedTo, static_cast<int64_t>(from + span) - 1) << from;
        for (unsigned threads : {2u, 3u}) {
            if (threads == 3 && from > 1000000000000000000) break;
            expectSame(deepRun(threads), one, "from " + std::to_string(from) + " threads " + std::to_string(threads));
        }
    }
}

}  // namespace
