// The Split service: the parts named after each machine's speed, the limits on
// the number of machines and their speeds, going back a machine, and the
// dealing itself: every line after the header goes to exactly one part, in
// order, in shares that follow the speeds, the same way every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "control/ConsoleSession.h"
#include "services/SplitService.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

class SplitServiceTest : public ConsoleSession {
protected:
    std::string split(const std::string& typed) {
        answers(typed);
        const std::string shown = output([this] { succeeded = SplitService::run(); });
        options.serviceFileText.clear();
        options.countText.clear();
        return shown;
    }
    std::size_t fileCount() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory().path())) ++count;
        return count;
    }
    // A file with its header and count candidate lines; fixed-k when asked.
    std::string makeFile(const std::string& name, int count, bool fixedK) {
        std::string contents = fixedK ? "4000:P:1:2:257\n" : "4000:P:1:2:1\n";
        for (int i = 0; i < count; ++i)
            contents += fixedK ? "3 " + std::to_string(100 + i) + "\n" : std::to_string(2 * i + 1) + " 500\n";
        directory().write(name, contents);
        return contents;
    }
    bool succeeded = false;
};

TEST_F(SplitServiceTest, SpeedsOneToThreeShareTheLinesAndEveryLineGoesToOnePart) {
    for (bool fixedK : {false, true}) {
        SCOPED_TRACE(fixedK ? "fixed k" : "fixed n");
        const std::vector<std::string> input = linesOf(makeFile("t.txt", 4000, fixedK));
        const std::string shown = split("t.txt\n2\n100\n300\n\n");
        ASSERT_TRUE(succeeded);
        EXPECT_TRUE(contains(shown, "All done. The output files have the speed appended to them, then a number - "
                                    "for example a 100 MHz machine's file could be called 't.txt_100_1'\n"));
        const std::vector<std::string> first = linesOf(directory().read("t.txt_100_1"));
        const std::vector<std::string> second = linesOf(directory().read("t.txt_300_2"));
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_EQ(first[0], input[0]);
        EXPECT_EQ(second[0], input[0]);
        // 4000 lines at a quarter: 1000 expected, a standard deviation of 27.
        EXPECT_NEAR(static_cast<double>(first.size() - 1), 1000.0, 140.0);
        // Walking the input, each line is the next line of exactly one part.
        std::size_t a = 1, b = 1;
        for (std::size_t i = 1; i < input.size(); ++i) {
            const bool inFirst = a < first.size() && first[a] == input[i];
            const bool inSecond = b < second.size() && second[b] == input[i];
            ASSERT_NE(inFirst, inSecond) << input[i];
            inFirst ? ++a : ++b;
        }
        EXPECT_EQ(a, first.size());
        EXPECT_EQ(b, second.size());
    }
}

TEST_F(SplitServiceTest, TheSameFileAndSpeedsGiveTheSameParts) {
    makeFile("t.txt", 500, false);
    split("t.txt\n3\n200\n200\n200\n\n");
    const std::string first = directory().read("t.txt_200_1");
    split("t.txt\n3\n200\n200\n200\n\n");
    EXPECT_EQ(directory().read("t.txt_200_1"), first);
}

TEST_F(SplitServiceTest, OneMachineGetsTheWholeFileAndAHundredAllGetLines) {
    const std::string whole = makeFile("t.txt", 5000, false);
    split("t.txt\n1\n2000\n\n");
    EXPECT_EQ(directory().read("t.txt_2000_1"), whole);

    std::string typed = "t.txt\n100\n";
    for (int j = 0; j < 100; ++j) typed += "3000\n";
    split(typed + "\n");
    ASSERT_TRUE(succeeded);
    for (int j = 1; j <= 100; ++j)
        EXPECT_GT(linesOf(directory().read("t.txt_3000_" + std::to_string(j))).size(), 1u) << j;
}

TEST_F(SplitServiceTest, MachineCountsOutOfRange) {
    makeFile("t.txt", 10, false);
    EXPECT_TRUE(contains(split("t.txt\n0\n"), "Number of PCs to use (Max. = 100) : Illegal number : 0\n"));
    EXPECT_TRUE(contains(split("t.txt\n101\n"), "Illegal number : 101\n"));
    EXPECT_TRUE(contains(split("t.txt\nmany\n"), "Illegal number : many\n"));
    EXPECT_TRUE(contains(split("absent.txt\n"), "Cannot open file absent.txt\n"));
    EXPECT_EQ(fileCount(), 1u);
}

// Every part is a file for the tester: a product k's header is copied into
// each, a byte-order mark into none, and a file without a header is refused.
TEST_F(SplitServiceTest, PartsKeepTheHeaderTheSieveReads) {
    const std::string abc = "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n1 104\n";
    directory().write("abc.txt", abc);
    split("abc.txt\n1\n100\n\n");
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(directory().read("abc.txt_100_1"), abc);
    directory().write("bom.txt", "\xEF\xBB\xBF" "999:P:1:2:1\n3 1000\n");
    split("bom.txt\n1\n100\n\n");
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(directory().read("bom.txt_100_1"), "999:P:1:2:1\n3 1000\n");
    directory().write("bare.txt", "3 1\n3 2\n");
    EXPECT_TRUE(contains(split("bare.txt\n1\n100\n\n"), "That does not seem to be a valid Cribler file!\n"));
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(directory().exists("bare.txt_100_1"));
}

TEST_F(SplitServiceTest, SlowSpeedsAreAskedAgainAndAnEmptyAnswerGoesBackOneMachine) {
    makeFile("t.txt", 10, false);
    const std::string shown = split("t.txt\n2\n40\n100\n\n150\n300\ny\n");
    EXPECT_TRUE(succeeded);
    const std::string machine1 = "\rSpeed of machine 1 in Mhz (Min. = 50) : ";
    const std::string machine2 = "\rSpeed of machine 2 in Mhz (Min. = 50) : ";
    EXPECT_TRUE(contains(shown, machine1 + machine1 + machine2 + machine1 + machine2 +
                                    "\nThe output files will be created - are you sure ? (y) : "));
    EXPECT_TRUE(directory().exists("t.txt_150_1"));
    EXPECT_TRUE(directory().exists("t.txt_300_2"));
}

// A speed beyond 32 bits is refused with its limit and asked again, never
// held at the largest value.
TEST_F(SplitServiceTest, ASpeedTooLargeIsAskedAgain) {
    makeFile("t.txt", 10, false);
    const std::string shown = split("t.txt\n1\n100000000000000000000\n2147483647\n\n");
    EXPECT_TRUE(contains(shown, "100000000000000000000 : too large - the largest speed is 2147483647 Mhz\n"))
        << shown;
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(directory().exists("t.txt_2147483647_1"));
}

TEST_F(SplitServiceTest, CancelledOrDeclinedWritesNothing) {
    makeFile("t.txt", 10, false);
    EXPECT_TRUE(contains(split("t.txt\n2\n\n"), "No speed was given - the split is cancelled.\n"));
    EXPECT_FALSE(succeeded);
    split("t.txt\n2\n100\n100\nn\n");
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(fileCount(), 1u);
}

TEST_F(SplitServiceTest, APartThatCannotBeCreatedLeavesNoneBehind) {
    makeFile("t.txt", 10, false);
    std::filesystem::create_directory(directory().path() / "t.txt_100_2.saving");
    EXPECT_TRUE(contains(split("t.txt\n2\n100\n100\n\n"), "One of the output files could not be opened !\n"));
    EXPECT_FALSE(directory().exists("t.txt_100_1.saving"));
    EXPECT_FALSE(directory().exists("t.txt_100_1"));
}
}  // namespace
