// The Duplicate service on small files: the names and headers of the copies,
// the limits on the number of copies and the range, the files it refuses, and
// that a failure leaves no copy behind.  The answers are typed through the
// console; expected names and headers follow from V + i.R.
#include <gtest/gtest.h>

#include <filesystem>

#include "control/ConsoleSession.h"
#include "services/DuplicateService.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

const std::string Candidates = "3 1000\n5 1000\n9 1000\n";

class DuplicateServiceTest : public ConsoleSession {
protected:
    // Runs Duplicate with the answers typed; returns what it printed.
    std::string duplicate(const std::string& typed) {
        answers(typed);
        return output([this] { succeeded = DuplicateService::run(); });
    }
    // The names in the scratch directory, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory().path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool succeeded = false;
};

TEST_F(DuplicateServiceTest, TwoCopiesOfFiveBillionFromOneBillion) {
    directory().write("Twin.txt", "1000000000:P:1:2:1\n" + Candidates);
    const std::string shown = duplicate("Twin.txt\n2\n5000000000\n");
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(directory().read("6000000000_Twin.txt"), "1000000000:P:1:2:1\n" + Candidates);
    EXPECT_EQ(directory().read("11000000000_Twin.txt"), "6000000000:P:1:2:1\n" + Candidates);
    EXPECT_TRUE(contains(shown, "Cribler file to split : "));
    EXPECT_TRUE(contains(shown, "Split into files, and sieve over\na range of p's\n\n"));
    EXPECT_TRUE(contains(shown, "The output files have been created. They are called "
                                "6000000000_Twin.txt, and 11000000000_Twin.txt\n\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{"11000000000_Twin.txt", "6000000000_Twin.txt", "Twin.txt"}));
}

TEST_F(DuplicateServiceTest, GivenTextsAreShownAndNamesKeepTheDirectory) {
    std::filesystem::create_directory(directory().path() / "w");
    directory().write("w/t.txt", "7:P:1:2:1\n" + Candidates);
    options.serviceFileText = "w/t.txt";
    options.countText = "3";
    options.rangeText = "10";
    const std::string shown = duplicate("");
    EXPECT_TRUE(contains(shown, "Cribler file to split : w/t.txt\n"));
    EXPECT_TRUE(contains(shown, "Split into 3 files, and sieve over\na range of 10 p's\n\n"));
    EXPECT_TRUE(contains(shown, "w/17_t.txt, w/27_t.txt, and w/37_t.txt\n\n"));
    EXPECT_EQ(directory().read("w/17_t.txt"), "7:P:1:2:1\n" + Candidates);
    EXPECT_EQ(directory().read("w/27_t.txt"), "17:P:1:2:1\n" + Candidates);
    EXPECT_EQ(directory().read("w/37_t.txt"), "27:P:1:2:1\n" + Candidates);
}

TEST_F(DuplicateServiceTest, FixedKCopiesKeepTheirLinesAndALastLineWithoutNewline) {
    // Mode 0x101: k.2^n+1 with k fixed at 3; the second column varies.
    const std::string lines = "3 1001\n3 1005\n3 1013";
    directory().write("fk.txt", "5000:P:1:2:257\n" + lines);
    duplicate("fk.txt\n2\n100\n");
    EXPECT_EQ(directory().read("5100_fk.txt"), "5000:P:1:2:257\n" + lines);
    EXPECT_EQ(directory().read("5200_fk.txt"), "5100:P:1:2:257\n" + lines);
}

// The files the sieve reads: a product k's header takes the new value behind
// its marker, a byte-order mark is dropped, CRLF lines are copied as they are.
TEST_F(DuplicateServiceTest, FilesTheSieveReadsAreDuplicatedToo) {
    struct Case {
        const char* name;
        std::string contents;
        std::string second;  // the second copy, for a range of 100
    } cases[] = {
        {"abc.txt", "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n1 104\n",
         "ABC 3*5*7*2^$b+1 //Cribler:1099:P:1:2:321\n1 100\n1 104\n"},
        {"bom.txt", "\xEF\xBB\xBF" "999:P:1:2:1\n" + Candidates, "1099:P:1:2:1\n" + Candidates},
        {"crlf.txt", "999:P:1:2:1\r\n3 1000\r\n5 1000\r\n", "1099:P:1:2:1\n3 1000\r\n5 1000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        directory().write(c.name, c.contents);
        duplicate(std::string(c.name) + "\n2\n100\n");
        EXPECT_TRUE(succeeded);
        EXPECT_EQ(directory().read("1199_" + std::string(c.name)), c.second);
        options.countText.clear();
        options.rangeText.clear();
        options.serviceFileText.clear();
    }
}

TEST_F(DuplicateServiceTest, CountAndRangeLimits) {
    directory().write("t.txt", "1000:P:1:2:1\n" + Candidates);
    struct Case {
        const char* typed;
        const char* message;
        bool made;
    } cases[] = {
        {"t.txt\n1\n", "This number must be at least 2 and at most 25\n", false},
        {"t.txt\n26\n", "This number must be at least 2 and at most 25\n", false},
        // Refused at once, before the range is asked for.
        {"t.txt\nabc\n", "Split into abc : Invalid number\n", false},
        {"t.txt\n2\n1\n", "The range must be at least 2 p's\n", false},
        {"t.txt\n2\n-5\n", "-5 : Invalid number\n", false},
        {"t.txt\n2\n9223372036854775807\n", "The range is too large", false},
        {"t.txt\n25\n2\n", "The output files have been created.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string shown = duplicate(c.typed);
        EXPECT_TRUE(contains(shown, c.message)) << shown;
        EXPECT_EQ(succeeded, c.made);
        EXPECT_EQ(files().size(), c.made ? 26u : 1u);
        options.countText.clear();
        options.rangeText.clear();
        options.serviceFileText.clear();
    }
    EXPECT_EQ(directory().read("1050_t.txt"), "1048:P:1:2:1\n" + Candidates);
}

TEST_F(DuplicateServiceTest, FilesThatAreNotSieveFilesAreRefused) {
    // A file of candidate lines alone would lose its first line to the header.
    directory().write("bare.txt", "3 1\n3 2\n");
    directory().write("empty.txt", "");
    directory().write("noRest.txt", "1000\n3 1000\n");
    directory().write("baseOne.txt", "1000:P:1:1:1\n3 1000\n");
    for (const char* name : {"bare.txt", "empty.txt", "noRest.txt", "baseOne.txt"}) {
        SCOPED_TRACE(name);
        const std::string shown = duplicate(std::string(name) + "\n2\n10\n");
        EXPECT_TRUE(contains(shown, "That does not seem to be a valid Cribler file!\n"));
        options.countText.clear();
        options.rangeText.clear();
        options.serviceFileText.clear();
    }
    EXPECT_EQ(files().size(), 4u);
    EXPECT_TRUE(contains(duplicate("missing.txt\n"), "Cannot open file missing.txt\n"));
}

TEST_F(DuplicateServiceTest, AnOutputThatCannotBeCreatedLeavesNoCopy) {
    directory().write("t.txt", "1000:P:1:2:1\n" + Candidates);
    // The second copy's temporary name is taken by a directory.
    std::filesystem::create_directory(directory().path() / "1200_t.txt.saving");
    const std::string shown = duplicate("t.txt\n2\n100\n");
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(contains(shown, "Cannot open an output file called 1200_t.txt!\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{"1200_t.txt.saving", "t.txt"}));
}

TEST_F(DuplicateServiceTest, ACopyThatCannotBeRenamedIntoPlaceIsReportedAndNotLeftTorn) {
    directory().write("t.txt", "1000:P:1:2:1\n" + Candidates);
    // A directory that is not empty cannot be replaced by the finished copy.
    std::filesystem::create_directories(directory().path() / "1200_t.txt" / "inside");
    const std::string shown = duplicate("t.txt\n2\n100\n");
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(contains(shown, "The output file 1200_t.txt could not be written!\n"));
    EXPECT_FALSE(directory().exists("1200_t.txt.saving"));
}
}  // namespace
