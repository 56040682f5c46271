// The driver's own behaviour: the root limit and tiny mode of small numbers,
// the sub-ranges through the parts file, the stop criteria and the progress
// lines; and, in a child process running the program, the emptied store and
// Ctrl-C.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "fixedn/SieveRunTestHarness.h"
#include "support/FamilyOracle.h"

namespace {

using namespace SieveRunTestHarness;

bool allPrime(const Family& family, int64_t k) {
    for (const mpz_class& number : FamilyOracle::numbers(family, k))
        if (number < 2 || mpz_probab_prime_p(number.get_mpz_t(), 30) == 0) return false;
    return true;
}

// No stop criterion: the limit is the root of the largest number.
SieveFileContents runToRoot(RunPlace& place, const Family& family) {
    (void)place;
    return runNewHere(family, 0, [] { options.stopKind = StopKind::Manual; });
}

TEST(SieveRunTest, SmallProthNumbersEndAtTheirRootWithTinyMode) {
    RunPlace place;
    SieveFileContents file = runToRoot(place, {0x1, 2, 4, 1, 1000, 3});
    const std::string console = place.console();
    EXPECT_EQ(params.pLimit, 137);
    EXPECT_NE(console.find("n is tiny : 1*2^4 = 16"), std::string::npos);
    EXPECT_NE(console.find("Sieve terminated : All remaining values yield prime numbers !!"),
              std::string::npos);
    EXPECT_EQ(file.sievedTo, 138);  // 139 fetched, not applied
}

TEST(SieveRunTest, RootLimitWithoutTinyMode) {
    RunPlace place;
    runToRoot(place, {0x1, 2, 10, 1, 1000, 3});
    const std::string console = place.console();
    EXPECT_EQ(params.pLimit, 1022);
    EXPECT_EQ(console.find(" is tiny : "), std::string::npos) << console;
    EXPECT_NE(console.find("Sieve terminated : All remaining values yield prime numbers !!"), std::string::npos)
        << console;
}

TEST(SieveRunTest, AtTheRootEverySurvivorHasOnlyPrimeMembers) {
    // Families whose numbers are all odd; tiny mode keeps the numbers that
    // equal a prime, the root limit covers the largest member of a chain.
    const std::vector<Family> families = {
        {0x1, 2, 6, 1, 3000, 3},          {0x2, 2, 7, 1, 3000, 3},
        {0x3, 2, 5, 1, 3000, 3},          {0xA, 2, 6, 1, 3000, 3},
        {0x5, 2, 6, 1, 3000, 3},          {0x2A, 2, 1, 1, 3000, 5},
        {0x15, 2, 3, 1, 3000, 3},         {0x3F, 10, 1, 1, 30000, 3},
        {0xF, 2, 2, 1, 5000, 3},
        {0x1D, 2, 6, 1, 2000, 3},         {0x4003, 2, 5, 1, 2000, 3},
        {0x5, 3, 4, 1, 2000, 3},          {0x40A, 3, 4, 1, 2000, 3},
        {0x1, 10, 3, 1, 3000, 3},         {0x2A, 10, 2, 1, 1000, 4},
        {0x200, 2, 12, 1, 3000, 3},       {0x43, 2, 7, 1, 2000, 3},
        {0x4A, 2, 11, 1, 1000, 3},        {0x1001, 2, 5, 1, 3000, 3},
    };
    for (const Family& family : families) {
        std::vector<int64_t> expected;
        for (int64_t k = family.kmin; k <= family.kmax; ++k)
            if (FamilyOracle::isCandidate(family, k) && allPrime(family, k)) expected.push_back(k);
        if (expected.empty()) {
            ADD_FAILURE() << "no survivor to compare: " << describe(family);
            continue;
        }
        RunPlace place;
        SieveFileContents file = runToRoot(place, family);
        // The run ends past the root, which only a limit taken from it says.
        const std::string console = place.console();
        EXPECT_NE(console.find("Sieve terminated : All remaining values yield prime numbers !!"), std::string::npos)
            << describe(family);
        EXPECT_EQ(file.ks, expected) << describe(family);
    }
}

TEST(SieveRunTest, NewRangeAboveTheThresholdGoesThroughCribtemp) {
    // Sub-ranges of BitmapThreshold + 1 values, the last one cut at kmax.
    for (SieveMode mode : {SieveMode{0x1}, SieveMode{0x3}, SieveMode{0x2A}}) {
        const Family family{mode, 2, 45, 1, 5500, 3};
        RunPlace place;
        SieveFileContents file =
            runNewHere(family, 3000, [] { options.BitmapThreshold = 999; });
        // The parts file served once read back; none is left.
        EXPECT_FALSE(place.exists("CRIBTEMP.TMP"));
        EXPECT_FALSE(place.exists("CRIBTEMP." + std::to_string(getpid()) + ".TMP"));
        const std::string console = place.console();
        EXPECT_NE(console.find("Sieving from k = 1 to k = 1000..."), std::string::npos);
        EXPECT_NE(console.find("Sieving from k = 5001 to k = 5500..."), std::string::npos);
        EXPECT_EQ(file.ks, FamilyOracle::survivors(family, 2999)) << describe(family);
    }
}

// A clock that moves one second at every reading.
std::time_t tickingClock() {
    static std::time_t now = 1000000;
    return ++now;
}

TEST(SieveRunTest, HoursCriterionStopsAtTheFirstReport) {
    RunPlace place;
    SieveFileContents file = runNewHere({0x1, 2, 1000, 1, 20, 3}, 0, [] {
        options.stopKind = StopKind::Hours;
        options.stopValue = 0;
        currentTime = tickingClock;
    });
    currentTime = systemTime;
    // The first report comes when bit 24 of p changes.
    EXPECT_GT(file.sievedTo, 1 << 24);
    EXPECT_LT(file.sievedTo, (1 << 24) + 1000);
}

TEST(SieveRunTest, PeriodicSaveKeepsTheRunGoing) {
    // With saves due at every report, the file of the save taken at p just
    // above 2^24 (kept as the backup by the final save) holds exactly what a
    // run stopped there holds.
    const Family family{0x3, 2, 1000, 1, 2000000, 3};
    RunPlace place;
    SieveFileContents last = runNewHere(family, 20000000, [] {
        options.MinutesBetweenWrites = 0;
        options.TwoSaveFiles = true;
        options.KQTEST = true;
        currentTime = tickingClock;
    });
    currentTime = systemTime;
    SieveFileContents periodic = readBack("out.txt~");
    EXPECT_GT(periodic.sievedTo, 1 << 24);
    EXPECT_GE(last.sievedTo, 20000000 - 1);
    EXPECT_NE(place.console().find("microsecs: Last: "), std::string::npos);
    SieveFileContents stopped = runNewHere(family, periodic.sievedTo + 1, [] {});
    EXPECT_EQ(stopped.sievedTo, periodic.sievedTo);
    EXPECT_EQ(periodic.ks, stopped.ks);
}

TEST(SieveRunTest, EmptiedStoreSavesAndExitsWithThree) {
    // LM at n = 61 for these k loses every value to primes below 5000.  The
    // main loop ends as after any run: Cribler.ini is rewritten.
    RunPlace place;
    Child child = launch({"-w", "-wp=out.txt", "-t=9", "-base=2", "-n=61", "-kmin=1000",
                          "-kmax=21000", "-osp=5000"});
    EXPECT_EQ(child.status(), 3);
    SieveFileContents file = readBack("out.txt");
    EXPECT_TRUE(file.ks.empty());
    EXPECT_TRUE(std::filesystem::exists("Cribler.ini"));
    EXPECT_NE(place.console().find("**** All values removed! You do not need to test these values!!"),
              std::string::npos);
}

TEST(SieveRunTest, CtrlCSavesAndReports) {
    RunPlace place;
    Child child = launch({"-w", "-wp=out.txt", "-t=2", "-base=2", "-n=100000", "-kmin=1",
                          "-kmax=10000000", "-osp=1000000000000"});
    // Wait until the run has started sieving, then break it off.
    for (int i = 0; i < 600 && place.console().find("Starting sieve") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, SIGINT);
    EXPECT_EQ(child.status(), 0);
    SieveFileContents file = readBack("out.txt");
    EXPECT_GT(file.sievedTo, 1);
    EXPECT_FALSE(file.ks.empty());
    EXPECT_NE(place.console().find("Output file 'out.txt' generated, contains"), std::string::npos);
}

}  // namespace
