// The sieve start refuses the families it cannot sieve soundly (a chain
// length outside 3..100, a working exponent below 1) before building
// anything, and the driver applies no prime to a file already sieved at or
// past its limit, so the file is saved unchanged even near 2^63.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "fixedn/SieveRunTestHarness.h"
#include "support/FamilyOracle.h"
#include "support/ReadIntoParams.h"

namespace {

using namespace SieveRunTestHarness;

struct Refusal {
    Family family;
    const char* message;
};

constexpr const char* ChainMessage = "The chain length must lie between 3 and 100.";
constexpr const char* ExponentMessage = "The exponent n must be at least 1 (2 for LP and LM).";

TEST(SieveRunRefusalTest, NewSieveOutsideTheSoundFamiliesIsRefusedBeforeAnyWork) {
    const std::vector<Refusal> cases = {
        {{0x2A, 2, 100, 1, 100, 2000000000}, ChainMessage},
        {{0x15, 2, 100, 1, 100, 0}, ChainMessage},
        {{0x3F, 2, 100, 1, 100, -3}, ChainMessage},
        {{0x2A | 0x400, 2, 100, 1, 100, 2}, ChainMessage},
        {{0x2A, 2, 100, 1, 100, 101}, ChainMessage},
        {{0x1, 2, 0, 1, 100, 3}, ExponentMessage},
        {{0x2A, 2, 0, 1, 100, 3}, ExponentMessage},
        {{0x1D, 3, 1, 2, 100, 3}, ExponentMessage},
        {{0x2E, 3, 1, 2, 100, 3}, ExponentMessage},
    };
    for (const Refusal& c : cases) {
        RunPlace place;
        resetRecords();
        setFamily(c.family);
        options.stopValue = 30000;
        SieveRun::start(true);
        const std::string console = place.console();
        EXPECT_EQ(runState.load(), RunState::Stop) << describe(c.family);
        EXPECT_NE(console.find(c.message), std::string::npos) << describe(c.family);
        EXPECT_EQ(console.find("Starting sieve"), std::string::npos) << describe(c.family);
        EXPECT_FALSE(place.exists("out.txt")) << describe(c.family);
        EXPECT_EQ(params.fixedValue, c.family.n) << describe(c.family);
    }
}

TEST(SieveRunRefusalTest, TheBoundsThemselvesAreSieved) {
    // Chain lengths 3 and 100, LP and LM at n = 2 (exponent 1) and a plain
    // form at n = 1 give the oracle's survivors.
    const std::vector<std::pair<Family, int64_t>> cases = {
        {{0x2A, 2, 20, 1, 3000, 3}, 50},   {{0x15, 2, 20, 1, 300, 100}, 4},
        {{0x1D, 3, 2, 2, 300, 3}, 200},    {{0x2E, 3, 2, 2, 300, 3}, 200},
        {{0x2, 3, 1, 2, 300, 3}, 200},
    };
    for (const auto& [family, upTo] : cases) {
        const std::vector<int64_t> expected = FamilyOracle::survivors(family, upTo - 1);
        EXPECT_FALSE(expected.empty()) << describe(family);
        EXPECT_EQ(runNew(family, upTo).ks, expected) << describe(family);
    }
}

TEST(SieveRunRefusalTest, ContinuedFileWithABadChainLengthIsRefused) {
    RunPlace place;
    resetRecords();
    {
        std::ofstream file("in.txt");
        file << "1000:1:-3:2:42\n3 100\n9 100\n";
        file.close();
        std::ofstream good("good.txt");
        good << "1000:1:3:2:42\n3 100\n9 100\n";
    }
    // The reader refuses the file; a bad length that reaches the start all
    // the same is refused there.
    EXPECT_FALSE(readIntoParams("in.txt"));
    ASSERT_TRUE(readIntoParams("good.txt"));
    params.chainLength = -3;
    options.stopValue = 100000;
    SieveRun::start(false);
    EXPECT_EQ(runState.load(), RunState::Stop);
    EXPECT_FALSE(place.exists("out.txt"));
    const std::string console = place.console();
    EXPECT_NE(console.find("The first line gives the chain length -3"), std::string::npos);
    EXPECT_NE(console.find(ChainMessage), std::string::npos);
}

TEST(SieveRunRefusalTest, FileSievedPastTheLimitIsSavedUnchanged) {
    const Family family{0x1, 2, 100, 1, 200, 3};
    const std::vector<int64_t> ks = {3, 9, 15, 101};
    for (int64_t upTo : {int64_t{1000}, int64_t{5000}}) {
        SieveFileContents file = runContinued(family, 5000, ks, upTo, 1000000);
        EXPECT_EQ(file.sievedTo, 5000) << upTo;
        EXPECT_EQ(file.ks, ks) << upTo;
    }
}

TEST(SieveRunRefusalTest, FileNearTwoToTheSixtyThreeEndsAtOnce) {
    // The run in a child with an alarm: before the mend the prime generator
    // wrapped negative and the run never ended.
    RunPlace place;
    {
        std::ofstream file("in.txt");
        file << "9223372036854775783:P:1:2:1\n3 100\n9 100\n";
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        execl(CCRIBLER_PATH, CCRIBLER_PATH, "-c", "-ci=in.txt", "-cp=out.txt", "-osp=1000000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the run did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    SieveFileContents file = readBack("out.txt");
    EXPECT_EQ(file.sievedTo, int64_t{9223372036854775783});
    EXPECT_EQ(file.ks, (std::vector<int64_t>{3, 9}));
    EXPECT_NE(place.console().find("Output file 'out.txt' generated, contains 2 k's"),
              std::string::npos);
}

}  // namespace
