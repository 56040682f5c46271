// Worker threads change nothing that a fixed-n run writes: the sieve file,
// Cribler.del and the closing count are byte for byte those of one thread,
// for every type, all three stores and the stop criteria that end a run on a
// prime of their own.  The windows of the workers are cut short, so that even
// these small runs cross many of them.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/Removal.h"
#include "fixedn/SameWithThreads.h"
#include "fixedn/SieveRunTestHarness.h"
#include "fixedn/SplitSweep.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"
#include "support/FamilyOracle.h"
#include "support/ReadIntoParams.h"

namespace {

using namespace SieveRunTestHarness;

using SameWithThreads::expectSame;
using SameWithThreads::Written;

struct Outcome : Written {
    int64_t sievedTo = 0;
};

Outcome collect(RunPlace& place) {
    Outcome out;
    out.sievedTo = readBack("out.txt").sievedTo;
    static_cast<Written&>(out) = SameWithThreads::collect(place);
    return out;
}

using ThreadsTest = SameWithThreads::ShortWindows<4999>;

// Every run of a test with these sweeps the bitmap with all its threads,
// however small the bitmap.
class SweepAlways : public ThreadsTest {
protected:
    void SetUp() override {
        ThreadsTest::SetUp();
        SplitSweep::cacheBits = 0;
    }
    void TearDown() override {
        SplitSweep::cacheBits = uint64_t{1} << 25;
        ThreadsTest::TearDown();
    }
};

// A continued run: the file of ks sieved to `from`, read as the main loop
// reads it (the fastarray expected or not), then sieved up to upTo.
struct Continued {
    const Family& family;
    const std::vector<int64_t>& ks;
    int64_t from, upTo, bitmapThreshold;
    bool fast;
    bool log = false;

    Outcome run(unsigned threads) const {
        RunPlace place;
        resetRecords();
        options.BitmapThreshold = bitmapThreshold;
        {
            std::ofstream file("in.txt");
            file << from << ":X:3:" << family.base << ":" << family.mode << "\n";
            const int32_t n = family.n + (SieveFile::shiftsExponent(family.mode, family.base) ? 1 : 0);
            for (int64_t k : ks) file << k << " " << n << "\n";
        }
        setFamily(family);
        EXPECT_TRUE(readIntoParams("in.txt"));
        EXPECT_EQ(store.isFastArray, fast) << describe(family);
        options.stopValue = upTo;
        options.newFile = false;
        options.logRemoved = log;
        options.Threads = threads;
        SieveRun::start(false);
        return collect(place);
    }
};

template <typename Adjust>
Outcome newRun(const Family& family, int64_t upTo, unsigned threads, Adjust adjust) {
    RunPlace place;
    runNewHere(family, upTo, [&] {
        options.Threads = threads;
        adjust();
    });
    return collect(place);
}

template <typename Adjust>
void expectSameWithThreads(const Family& family, int64_t upTo, Adjust adjust) {
    const Outcome one = newRun(family, upTo, 1, adjust);
    ASSERT_FALSE(one.count.empty()) << describe(family);
    for (unsigned threads : {2u, 3u})
        expectSame(newRun(family, upTo, threads, adjust), one, describe(family) + " threads " + std::to_string(threads));
}

// The highest of upTo, upTo/3, ... at which the family keeps survivors (an
// emptied store ends the run before upTo).
int64_t keepingLimit(const Family& family, int64_t upTo) {
    for (; upTo >= 6; upTo /= 3)
        if (!FamilyOracle::survivors(family, static_cast<uint64_t>(upTo - 1)).empty()) return upTo;
    return 0;
}

const std::vector<SieveMode> Codes = {0x1,  0x2,  0x3,  0xA,   0x5,   0xF,  0xB, 0x7, 0x1D,
                                      0x2E, 0x2A, 0x15, 0x3F, 0x200, 0x83, 0x883, 0x1001};

// Every type in bases 2 and 10 and in primorial mode.
void everyTypeWritesTheSameFile(const std::vector<SieveMode>& codes = Codes) {
    for (SieveMode code : codes) {
        for (uint32_t base : {2u, 10u}) {
            if (code == 0x83 || code == 0x883) {
                if (base == 10) continue;  // 5 divides k.10^n+5
            }
            const Family family{code, base, 61, 1000, 9000, 3};
            const int64_t upTo = keepingLimit(family, 30000);
            ASSERT_GT(upTo, 0) << describe(family);
            expectSameWithThreads(family, upTo, [] {});
        }
        if (code == 0x1001) continue;  // no primorial form
        const Family primorial{code | Mode::Primorial, 2, 41, 1, 6000, 3};
        const int64_t upTo = keepingLimit(primorial, 30000);
        ASSERT_GT(upTo, 0) << describe(primorial);
        expectSameWithThreads(primorial, upTo, [] {});
    }
}
TEST_F(ThreadsTest, EveryTypeWritesTheSameFile) { everyTypeWritesTheSameFile(); }

// The workers made to sieve as a team from the start (as they do deep down),
// where their primes strike often: the team's windows carry the same work as
// the lone workers', so a few types are enough.
class TeamAlways : public ThreadsTest {
protected:
    void SetUp() override {
        ThreadsTest::SetUp();
        PrimeWindows::teamDepth = 0;
    }
    void TearDown() override {
        PrimeWindows::teamDepth = PrimeWindows::DefaultTeamDepth;
        ThreadsTest::TearDown();
    }
};
TEST_F(TeamAlways, TypesWriteTheSameFile) { everyTypeWritesTheSameFile({0x1, 0x3, 0xA, 0x15, 0x200, 0x1001}); }

// Every type of bases 2 and 10 and in primorial mode through the array (a
// sparse file from a low sieved-to value) and the fastarray (from a higher
// one).
TEST_F(ThreadsTest, EveryTypeThroughTheArrayAndTheFastArray) {
    std::mt19937_64 random(5);
    std::vector<Family> families;
    for (SieveMode code : Codes) {
        families.push_back({code, 2, 89, 0, 0, 3});
        if (code != 0x83 && code != 0x883) families.push_back({code, 10, 89, 0, 0, 3});  // 5 divides k.10^n+5
        if (code != 0x1001) families.push_back({code | Mode::Primorial, 2, 41, 0, 0, 3});
    }
    for (const Family& family : families) {
        int ran = 0;
        for (const int64_t from : {int64_t{1}, int64_t{200000}}) {
            std::vector<int64_t> ks;
            for (int i = 0; i < 300; ++i) ks.push_back(2 * static_cast<int64_t>(random() % 5000000) + 1);
            std::sort(ks.begin(), ks.end());
            ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
            const int64_t upTo = from + 30000;
            // An emptied store ends the run before upTo.
            if (FamilyOracle::survivors(family, ks, primesBetween(static_cast<uint64_t>(from), upTo)).empty()) continue;
            const Continued run{family, ks, from, upTo, 100000, from != 1};
            const Outcome one = run.run(1);
            ASSERT_GE(one.sievedTo, upTo - 1) << describe(family);
            expectSame(run.run(2), one, describe(family) + " from " + std::to_string(from));
            ++ran;
        }
        EXPECT_GT(ran, 0) << describe(family);
    }
}

// The same, swept (the forms with light worker windows too).
TEST_F(SweepAlways, EveryTypeWritesTheSameFile) { everyTypeWritesTheSameFile(); }

// From just below 10^9 to past it: the sweep hands the rest of the run to
// the worker windows, where the bitmap loops take every removal one by one.
TEST_F(SweepAlways, TheSweepHandsOverAt1e9) {
    std::vector<int64_t> dense;
    for (int64_t k = 1; k < 3000000; k += 2) dense.push_back(k);
    for (SieveMode code : {SieveMode{0x1}, SieveMode{0x3}, SieveMode{0xA}}) {
        const Family family{code, 2, 1000, 0, 0, 3};
        const Continued run{family, dense, 999000000, 1003000000, 100000000, false};
        const Outcome one = run.run(1);
        ASSERT_GE(one.sievedTo, 1003000000 - 1) << describe(family);
        expectSame(run.run(2), one, describe(family));
        expectSame(run.run(3), one, describe(family) + " threads 3");
    }
}

// The progress lines name a k whose number the prime divides, with the
// threads sweeping as with one thread (a clock that moves at every look
// makes the loops report often).
TEST_F(SweepAlways, TheProgressLinesNameAValueThePrimeDivides) {
    static std::time_t ticks = 0;
    const Family family{0xF, 2, 150, 1, 20000000, 3};
    for (unsigned threads : {1u, 2u}) {
        RunPlace place;
        runNewHere(family, 20000000, [&] {
            options.Threads = threads;
            currentTime = [] { return ++ticks; };
        });
        const std::string console = place.console();
        currentTime = systemTime;
        int lines = 0;
        for (size_t at = console.find(" divides k="); at != std::string::npos; at = console.find(" divides k=", at + 1)) {
            const size_t start = console.rfind("p=", at) + 2;
            const auto p = std::stoull(console.substr(start, at - start));
            const auto k = std::stoll(console.substr(at + 11));
            EXPECT_TRUE(FamilyOracle::strikes(family, k, p)) << "threads " << threads << ": p=" << p << " k=" << k;
            ++lines;
        }
        EXPECT_GE(lines, 2) << "threads " << threads;
    }
}

TEST_F(ThreadsTest, TheRunReachesItsLimitAndAgreesWithTheOracle) {
    const Family family{0x3, 2, 1000, 1, 20000, 3};
    RunPlace place;
    const SieveFileContents file = runNewHere(family, 100000, [] { options.Threads = 2; });
    EXPECT_GE(file.sievedTo, 100000 - 1);
    EXPECT_EQ(file.ks, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo)));
}

// Continued files through the bitmap (above 2^32, with the removal log), the
// array and the fastarray.
TEST_F(ThreadsTest, ContinuedFilesOfEveryStoreAndTheRemovalLog) {
    PrimeWindows::windowCap = 200000;
    std::mt19937_64 random(11);
    const int64_t above32 = (int64_t{1} << 32) - 100000;
    for (SieveMode code : {SieveMode{0x1}, SieveMode{0x2}, SieveMode{0x3}}) {
        const Family family{code, 2, 1000, 0, 0, 3};
        // A sparse file far above the bitmap threshold: the array from a low
        // sieved-to value, the fastarray (fewer values) from a higher one.
        auto sparseOf = [&random](int count) {
            std::vector<int64_t> ks;
            for (int i = 0; i < count; ++i) ks.push_back(2 * static_cast<int64_t>(random() % 5000000) + 1);
            std::sort(ks.begin(), ks.end());
            ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
            return ks;
        };
        const std::vector<int64_t> array = sparseOf(3000), fastArray = sparseOf(300);
        std::vector<int64_t> dense;
        for (int64_t k = 1; k < 2000000; k += 2) dense.push_back(k);
        struct Store {
            const std::vector<int64_t>* ks;
            int64_t sievedTo, upTo, threshold;
            bool fast;
        };
        for (const Store& s : {Store{&dense, above32, above32 + 3000000, 100000000, false},
                               Store{&array, 1, 250000, 100000, false}, Store{&fastArray, 200000, 250000, 100000, true}}) {
            Continued run{family, *s.ks, s.sievedTo, s.upTo, s.threshold, s.fast};
            run.log = true;
            const Outcome one = run.run(1);
            ASSERT_GE(one.sievedTo, s.upTo - 1) << describe(family);
            if (s.sievedTo == above32) {
                EXPECT_FALSE(one.log.empty()) << describe(family);
            }
            expectSame(run.run(2), one, describe(family) + " from " + std::to_string(s.sievedTo));
        }
    }
}

// Deep runs sieve as a team of workers: a file of k.2^1000+1 continued from
// 10^17 and from 10^18 over 1.2*10^7 loses, with 1, 2 and 3 threads alike,
// the ks that primes of the run divide (planted in windows of different
// workers, found with GMP) and keeps the others.  The first run lies inside
// one segment of the generator, the second crosses a segment's end.
TEST_F(ThreadsTest, DeepRunsRemoveWhatOneThreadRemoves) {
    const Family family{0x1, 2, 1000, 1, 1, 3};
    std::mt19937_64 random(17);
    const uint64_t segment = PrimeSource::segmentSpan();
    for (const uint64_t from : {100000000000000000 / segment * segment + segment * 9 / 20,
                                (1000000000000000000 / segment + 1) * segment - 4000000}) {
        const uint64_t span = 12000000;
        std::vector<int64_t> ks, planted;
        for (int i = 0; i < 40; ++i) ks.push_back(2 * static_cast<int64_t>(random() % 500000000) + 1);
        for (const uint64_t at : {from + 1000, from + span / 3, from + span / 2 + 77777, from + span - 5000}) {
            mpz_class q = at, k;
            mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
            const mpz_class power = mpz_class(1) << 1000;
            mpz_invert(k.get_mpz_t(), power.get_mpz_t(), q.get_mpz_t());
            k = q - k;  // k.2^1000 = -1 (mod q)
            if (mpz_even_p(k.get_mpz_t())) k += q;
            planted.push_back(static_cast<int64_t>(k.get_ui()));
        }
        ks.insert(ks.end(), planted.begin(), planted.end());
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        std::vector<int64_t> keptByOne;
        const auto run = [&](unsigned threads) {
            RunPlace place;
            const SieveFileContents file = runContinuedHere(
                family, static_cast<int64_t>(from), ks, static_cast<int64_t>(from + span),
                [&] {
                    options.Threads = threads;
                    options.logRemoved = true;
                },
                [] {});
            if (threads == 1) keptByOne = file.ks;
            return collect(place);
        };
        const Outcome one = run(1);
        ASSERT_GE(one.sievedTo, static_cast<int64_t>(from + span) - 1) << from;
        std::vector<int64_t> unplanted;
        for (int64_t k : ks)
            if (std::find(planted.begin(), planted.end(), k) == planted.end()) unplanted.push_back(k);
        EXPECT_EQ(keptByOne, unplanted) << from;
        for (unsigned threads : {2u, 3u})
            expectSame(run(threads), one, "from " + std::to_string(from) + " threads " + std::to_string(threads));
    }
}

// The Remaining criterion stops a run inside a block of primes: with threads
// it ends on the same prime, with the same survivors, through the worker
// windows and through the sweep (whose rounds that could reach it go again
// on one thread).
void expectTheSameEnd() {
    for (const Family& family : {Family{0x1, 2, 61, 1, 50000, 3}, Family{0x2, 2, 61, 1, 50000, 3},
                                 Family{0x3, 2, 61, 1, 50000, 3}, Family{0xA, 2, 61, 1, 50000, 3},
                                 Family{0x3, 10, 61, 1, 50000, 3}, Family{0xA, 3, 61, 1, 50000, 3},
                                 Family{0x200, 5, 61, 1, 50000, 3}, Family{0x15 | Mode::Primorial, 2, 41, 1, 50000, 3}}) {
        const Outcome full = newRun(family, 300000, 1, [] {});
        const auto survivorsAtEnd = static_cast<int64_t>(std::count(full.file.begin(), full.file.end(), '\n')) - 1;
        for (int64_t remaining : {survivorsAtEnd + 7, survivorsAtEnd + 500}) {
            auto stopAt = [remaining] {
                options.stopKind = StopKind::Remaining;
                options.stopValue = remaining;
            };
            const Outcome one = newRun(family, 0, 1, stopAt);
            ASSERT_LT(one.sievedTo, full.sievedTo) << describe(family);
            for (unsigned threads : {2u, 3u})
                expectSame(newRun(family, 0, threads, stopAt), one,
                           describe(family) + " remaining " + std::to_string(remaining));
        }
    }
}
// Few survivors on a large bitmap: the sweep's rounds note the bits they
// clear, and the round that reaches the floor puts them back and goes again
// on one thread, ending where one thread ends.
TEST_F(SweepAlways, SparseSurvivorsReachTheFloorOnTheSamePrime) {
    const Family family{0xA, 2, 61, 1, 4000001, 3};
    std::vector<int64_t> ks;
    for (int64_t k = 1; k <= family.kmax; k += 2000) ks.push_back(k);
    const auto run = [&](unsigned threads, int64_t remaining) {
        RunPlace place;
        // The run's stop value is the p target, or the count of the Remaining criterion.
        runContinuedHere(
            family, 1000, ks, remaining == 0 ? 20000000 : remaining,
            [&] {
                options.Threads = threads;
                if (remaining != 0) options.stopKind = StopKind::Remaining;
            },
            [] {});
        return collect(place);
    };
    const Outcome full = run(1, 0);
    const auto left = static_cast<int64_t>(std::count(full.file.begin(), full.file.end(), '\n')) - 1;
    ASSERT_GT(left, 0);
    for (int64_t remaining : {left + 3, left + 40}) {
        const Outcome one = run(1, remaining);
        ASSERT_LT(one.sievedTo, full.sievedTo);
        expectSame(run(2, remaining), one, "remaining " + std::to_string(remaining));
    }
}

TEST_F(ThreadsTest, TheRemainingCriterionEndsOnTheSamePrime) { expectTheSameEnd(); }
TEST_F(SweepAlways, TheRemainingCriterionEndsOnTheSamePrime) { expectTheSameEnd(); }
TEST_F(TeamAlways, TheRemainingCriterionEndsOnTheSamePrime) { expectTheSameEnd(); }

// Thirty-one twins k.2^61+-1 (worker windows), and as many Sophie Germain
// pairs (the sweep), lose every k to primes below 10^5; so do the sixteen of
// base 3.
TEST_F(ThreadsTest, AnEmptiedStoreEndsTheProgramWithThreeAndItsFile) {
    for (const char* type : {"-t=2", "-t=3"})
    for (const auto& [base, kmax] : {std::pair{"-base=2", "-kmax=1060"}, std::pair{"-base=3", "-kmax=1030"}}) {
        RunPlace place;
        Child child = launch({"-w", "-wp=out.txt", type, base, "-n=61", "-kmin=1000", kmax, "-osp=100000", "-ot=2"});
        EXPECT_EQ(child.status(), 3) << type << base;
        EXPECT_TRUE(readBack("out.txt").ks.empty()) << type << base;
        const std::string console = place.console();
        EXPECT_NE(console.find("Sieving with 2 threads."), std::string::npos) << type << base;
        EXPECT_NE(console.find("**** All values removed! You do not need to test these values!!"), std::string::npos)
            << type << base;
    }
}

// A break with threads saves a file that a one-thread run stopped at the same
// value writes too, and both go on alike: k.b^n-1 through the worker windows,
// Sophie Germain pairs through the sweep, in base 2 and general bases.
struct BreakCase {
    const char* type;
    const char* base;
};
class ThreadsBreakTest : public testing::TestWithParam<BreakCase> {};
INSTANTIATE_TEST_SUITE_P(WindowsAndSweep, ThreadsBreakTest,
                         testing::Values(BreakCase{"-t=2", "-base=2"}, BreakCase{"-t=3", "-base=2"},
                                         BreakCase{"-t=2", "-base=3"}, BreakCase{"-t=3", "-base=6"}),
                         [](const testing::TestParamInfo<BreakCase>& info) {
                             return std::string("Type") + (info.param.type + 3) + "Base" + (info.param.base + 6);
                         });

// Starts the program with args, sends it SIGINT once it has been sieving with
// two threads for `after`, and returns its exit status.
int breakWhileSieving(RunPlace& place, const std::vector<std::string>& args, std::chrono::milliseconds after) {
    Child child = launch(args);
    for (int i = 0; i < 600 && place.console().find("Sieving with 2 threads.") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(after);
    kill(child.pid, SIGINT);
    return child.status();
}

TEST_P(ThreadsBreakTest, CtrlCSavesWhatOneThreadSavesThere) {
    RunPlace place;
    ASSERT_EQ(launch({"-w", "-wp=start.txt", GetParam().type, GetParam().base, "-n=100000", "-kmin=1",
                      "-kmax=3000000", "-osp=1000000", "-ot=1"})
                  .status(),
              0);
    ASSERT_EQ(breakWhileSieving(place, {"-c", "-ci=start.txt", "-cp=broken.txt", "-osp=1000000000000", "-ot=2"},
                                std::chrono::milliseconds(700)),
              0);
    const SieveFileContents broken = readBack("broken.txt");
    ASSERT_GE(broken.sievedTo, readBack("start.txt").sievedTo);
    ASSERT_LT(broken.sievedTo, int64_t{1000000000000} - 1);  // the break came before the end
    const std::string upTo = "-osp=" + std::to_string(broken.sievedTo + 1);
    ASSERT_EQ(launch({"-c", "-ci=start.txt", "-cp=one.txt", upTo, "-ot=1"}).status(), 0);
    EXPECT_EQ(contentsOf("broken.txt"), contentsOf("one.txt"));
    // Both continued to the same prime.
    const std::string further = "-osp=" + std::to_string(broken.sievedTo + 20000000);
    ASSERT_EQ(launch({"-c", "-ci=broken.txt", "-cp=broken-on.txt", further, "-ot=2"}).status(), 0);
    ASSERT_EQ(launch({"-c", "-ci=one.txt", "-cp=one-on.txt", further, "-ot=1"}).status(), 0);
    EXPECT_GE(readBack("one-on.txt").sievedTo, broken.sievedTo + 20000000 - 1);
    EXPECT_EQ(contentsOf("broken-on.txt"), contentsOf("one-on.txt"));
}

// The same deep down, where the two workers sieve as a team: a file moved to
// 10^17 broken while it is sieved on to 10^18.
TEST(ThreadsDeepBreakTest, CtrlCSavesWhatOneThreadSavesThere) {
    RunPlace place;
    ASSERT_EQ(launch({"-w", "-wp=made.txt", "-t=1", "-base=2", "-n=1000", "-kmin=1", "-kmax=3000000", "-osp=1000000",
                      "-ot=1"})
                  .status(),
              0);
    {
        std::ifstream made("made.txt");
        std::ofstream start("start.txt");
        std::string line;
        std::getline(made, line);
        start << "100000000000000000" << line.substr(line.find(':')) << "\n" << made.rdbuf();
    }
    ASSERT_EQ(breakWhileSieving(place, {"-c", "-ci=start.txt", "-cp=broken.txt", "-osp=1000000000000000000", "-ot=2"},
                                std::chrono::milliseconds(1500)),
              0);
    const SieveFileContents broken = readBack("broken.txt");
    ASSERT_GT(broken.sievedTo, readBack("start.txt").sievedTo);  // the workers had made windows
    ASSERT_LT(broken.sievedTo, int64_t{1000000000000000000} - 1);
    const std::string upTo = "-osp=" + std::to_string(broken.sievedTo + 1);
    ASSERT_EQ(launch({"-c", "-ci=start.txt", "-cp=one.txt", upTo, "-ot=1"}).status(), 0);
    EXPECT_EQ(contentsOf("broken.txt"), contentsOf("one.txt"));
}

// The abrupt endings leave the program while the workers are still running.
void idle(const uint64_t*, size_t, uint64_t, PrimeWindows::Window&) {}
uint64_t longWindows(uint64_t) { return uint64_t{1} << 24; }

TEST_F(ThreadsTest, AFailedVerificationEndsWithThreeWhileWorkersRun) {
    RunPlace place;
    resetRecords();
    setFamily({0x1, 2, 4, 1, 1, 1});
    // 5 does not divide 3.2^4+1 = 49.
    EXPECT_EXIT(
        {
            PrimeWindows::Pipeline pipeline;
            pipeline.start(1000000, uint64_t{1} << 40, 2, idle, longWindows);
            VerifyRemoval(RunContext{}, 4, 3, 5);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_TRUE(place.exists("cribler.err"));
}

}  // namespace
