// The Merge service: the intersection of the candidate lists of every file in
// a directory, with the largest sieved-to value, for fixed-n and fixed-k
// files; the directories it refuses; and that a failed merge leaves no
// Merged.crb.  Expected lists come from the problem (which values every file
// holds), worked out independently of the service.
#include <gtest/gtest.h>

#include <filesystem>

#include "control/ConsoleSession.h"
#include "services/MergeService.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

class MergeServiceTest : public ConsoleSession {
protected:
    void SetUp() override {
        ConsoleSession::SetUp();
        std::filesystem::create_directory(directory().path() / "m");
    }
    void put(const std::string& name, const std::string& contents) { directory().write("m/" + name, contents); }
    // Merge with the directory typed (the text of an earlier merge would
    // otherwise be taken without asking).
    std::string merge() {
        options.mergeDirectoryText.clear();
        answers("m\n");
        return output([this] { succeeded = MergeService::run(); });
    }
    std::string merged() const { return directory().read("m/Merged.crb"); }
    bool mergedExists() const { return directory().exists("m/Merged.crb"); }
    bool succeeded = false;
};

// Candidate lines "k n" for each k.
std::string fixedNLines(std::initializer_list<int64_t> ks, int n = 1000) {
    std::string lines;
    for (int64_t k : ks) lines += std::to_string(k) + " " + std::to_string(n) + "\n";
    return lines;
}

TEST_F(MergeServiceTest, CommonCandidatesWithTheLargestSievedToValue) {
    put("a.txt", "6000:P:1:2:1\n" + fixedNLines({3, 5, 7}));
    put("b.txt", "11000:P:1:2:1\n" + fixedNLines({5, 7, 9}));
    const std::string shown = merge();
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(merged(), "11000:P:1:2:1\n" + fixedNLines({5, 7}));
    EXPECT_TRUE(contains(shown, "Directory containing files to merge : "));
    EXPECT_TRUE(contains(shown, "Merged file m/Merged.crb generated, contains 2 k's\n\n"));
}

TEST_F(MergeServiceTest, ManyFilesAgainstTheirIntersectionWorkedOutDirectly) {
    // File i keeps the k from 1 to 3000 not divisible by the i-th prime, as if
    // each had been sieved by one prime; the merge keeps those divisible by none.
    const int primes[] = {3, 5, 7, 11, 13};
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        std::string lines;
        for (int k = 1; k <= 3000; ++k)
            if (k % primes[i] != 0) lines += std::to_string(k) + " 77\n";
        put("part" + std::to_string(i), "100" + std::to_string(i) + ":T:1:10:3\n" + lines);
    }
    for (int k = 1; k <= 3000; ++k) {
        bool kept = true;
        for (int p : primes) kept = kept && k % p != 0;
        if (kept) expected += std::to_string(k) + " 77\n";
    }
    merge();
    EXPECT_EQ(merged(), "1004:T:1:10:3\n" + expected);
}

TEST_F(MergeServiceTest, FixedKFilesVaryTheSecondColumn) {
    // Mode 0x101 and mode 0x8001 (b^n+k): n varies, k is copied.
    for (const char* rest : {":P:1:2:257", ":P:1:3:32769"}) {
        SCOPED_TRACE(rest);
        put("a.txt", std::string("500") + rest + "\n3 100\n3 101\n3 105\n");
        put("b.txt", std::string("900") + rest + "\n3 101\n3 105\n3 107\n");
        const std::string shown = merge();
        EXPECT_EQ(merged(), std::string("900") + rest + "\n3 101\n3 105\n");
        EXPECT_TRUE(contains(shown, "contains 2 n's"));
        std::filesystem::remove(directory().path() / "m/Merged.crb");
    }
}

TEST_F(MergeServiceTest, ASingleFileIsCopiedAndTheShortestListEndsTheMerge) {
    put("only.txt", "70:P:1:2:1\n" + fixedNLines({1, 4, 6}));
    merge();
    EXPECT_EQ(merged(), "70:P:1:2:1\n" + fixedNLines({1, 4, 6}));

    std::filesystem::remove(directory().path() / "m/Merged.crb");
    put("longer.txt", "70:P:1:2:1\n" + fixedNLines({1, 4, 6, 8, 10}));
    put("longest.txt", "70:P:1:2:1\n" + fixedNLines({1, 2, 4, 6, 8, 10, 12}));
    merge();
    EXPECT_EQ(merged(), "70:P:1:2:1\n" + fixedNLines({1, 4, 6}));
}

TEST_F(MergeServiceTest, DirectoriesItRefuses) {
    struct Case {
        const char* name;
        std::string contents;
        const char* message;
    } cases[] = {
        {"merged.CRB", "5:P:1:2:1\n1 2\n", "There is already a file called Merged.crb present in the directory!\n"},
        {"other.txt", "5:P:1:3:1\n1 2\n", "One of the input files was for a different type of sieve (the top line differed)!\n"},
        {"nothing.txt", "", "One of the input files contained a bad first line!\nFile m/nothing.txt, line 1 : \n"},
        {"bare.txt", "1 2\n3 2\n", "One of the input files contained a bad first line!\nFile m/bare.txt, line 1 : 1 2\n"},
        {"abc.txt", "ABC 3*2^$b+1 //Cribler:5:P:1:2:321\n1 2\n",
         "One of the input files was for a different type of sieve (the top line differed)!\n"},
        {"bad.txt", "5:P:1:2:1\n99999999999999999999 2\n",
         "One of the input files contained an invalid line!\nFile m/bad.txt, line 2 : 99999999999999999999 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("good.txt", "5:P:1:2:1\n1 2\n3 2\n");
        put(c.name, c.contents);
        EXPECT_TRUE(contains(merge(), c.message));
        EXPECT_FALSE(succeeded);
        EXPECT_FALSE(directory().exists("m/Merged.crb"));
        std::filesystem::remove(directory().path() / "m" / c.name);
    }
}

TEST_F(MergeServiceTest, AnInvalidLineHalfWayLeavesNoPartialOutput) {
    put("a.txt", "5:P:1:2:1\n1 2\n3 2\n5 2\n7 2\n");
    put("b.txt", "5:P:1:2:1\n1 2\n3 2\n5 99999999999\n");
    EXPECT_TRUE(contains(merge(), "One of the input files contained an invalid line!\n"));
    EXPECT_FALSE(mergedExists());
    EXPECT_FALSE(directory().exists("m/Merged.crb.saving"));
}

// Copies that are not copies of one sieve, or whose lines a sieve would
// refuse, are refused with the file and the line at fault: each would give
// candidates of neither, or miss common ones.
TEST_F(MergeServiceTest, CopiesThatDisagreeAreRefusedNamingFileAndLine) {
    struct Case {
        const char* name;
        std::string a, b;
        const char* message;
    } cases[] = {
        {"AnotherN", "5:P:1:2:1\n" + fixedNLines({3, 63, 141}, 500), "5:P:1:2:1\n" + fixedNLines({63, 141}, 501),
         "One of the input files holds a line of another n than the first line (500)!\nFile m/b.txt, line 2 : 63 501\n"},
        {"AnotherK", "5:P:1:2:257\n3 1\n3 2\n", "5:P:1:2:257\n5 1\n5 2\n",
         "One of the input files holds a line of another k than the first line (3)!\nFile m/b.txt, line 2 : 5 1\n"},
        {"AnotherNLater", "5:P:1:2:1\n" + fixedNLines({3, 5, 7}), "5:P:1:2:1\n3 1000\n5 1001\n7 1000\n",
         "One of the input files holds a line of another n than the first line (1000)!\nFile m/b.txt, line 3 : 5 1001\n"},
        {"OutOfOrder", "5:P:1:2:1\n" + fixedNLines({3, 5, 7, 9}), "5:P:1:2:1\n" + fixedNLines({3, 9, 5, 7}),
         "One of the input files is not in strictly increasing order!\nFile m/b.txt, line 4 : 5 1000\n"},
        {"Repeated", "5:P:1:2:1\n" + fixedNLines({3, 5, 7}), "5:P:1:2:1\n" + fixedNLines({3, 3, 5}),
         "One of the input files is not in strictly increasing order!\nFile m/b.txt, line 3 : 3 1000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("a.txt", c.a);
        put("b.txt", c.b);
        const std::string shown = merge();
        EXPECT_TRUE(contains(shown, c.message)) << shown;
        EXPECT_FALSE(succeeded);
        EXPECT_FALSE(mergedExists());
    }
}

// Every file the sieve reads merges: a product k's header, a byte-order mark,
// CRLF line ends and blank lines.  A copy whose store was emptied (its header
// alone) is a result: the merge is empty, under the largest sieved-to value.
TEST_F(MergeServiceTest, FilesTheSieveReadsMergeToo) {
    struct Case {
        const char* name;
        std::string a, b;
        std::string merged;
    } cases[] = {
        {"ProductK", "ABC 3*5*2^$b+1 //Cribler:500:P:1:2:321\n1 10\n1 11\n1 15\n",
         "ABC 3*5*2^$b+1 //Cribler:900:P:1:2:321\n1 11\n1 15\n1 17\n",
         "ABC 3*5*2^$b+1 //Cribler:900:P:1:2:321\n1 11\n1 15\n"},
        {"ByteOrderMark", "\xEF\xBB\xBF" "500:P:1:2:1\n" + fixedNLines({3, 5, 7}), "900:P:1:2:1\n" + fixedNLines({5, 7, 9}),
         "900:P:1:2:1\n" + fixedNLines({5, 7})},
        {"CrlfAndBlankLines", "500:P:1:2:1\r\n3 1000\r\n\r\n5 1000\r\n7 1000\r\n", "900:P:1:2:1\n\n5 1000\n \n7 1000\n",
         "900:P:1:2:1\n" + fixedNLines({5, 7})},
        {"EmptiedCopy", "500:P:1:2:1\n" + fixedNLines({3, 5, 7}), "900:P:1:2:1\n", "900:P:1:2:1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("a.txt", c.a);
        put("b.txt", c.b);
        std::filesystem::remove(directory().path() / "m/Merged.crb");
        const std::string shown = merge();
        EXPECT_TRUE(succeeded) << shown;
        EXPECT_EQ(merged(), c.merged);
    }
}

TEST_F(MergeServiceTest, SubdirectoriesAndTemporaryFilesAreLeftOut) {
    put("a.txt", "5:P:1:2:1\n1 2\n3 2\n");
    std::filesystem::create_directory(directory().path() / "m" / "sub");
    // What a killed save leaves behind: a list cut short.
    put("a.txt.saving", "5:P:1:2:1\n1 2\n");
    merge();
    EXPECT_EQ(merged(), "5:P:1:2:1\n1 2\n3 2\n");
}

TEST_F(MergeServiceTest, DirectoryThatIsMissingEmptyOrTooFull) {
    answers("missing\n");
    EXPECT_TRUE(contains(output([] { MergeService::run(); }), "The directory is invalid!\n"));
    EXPECT_TRUE(contains(merge(), "The directory is empty!\n"));
    const std::string line = "5:P:1:2:1\n1 2\n";
    for (int i = 0; i <= MergeService::MaxFiles; ++i) put(std::to_string(1000 + i), line);
    EXPECT_TRUE(contains(merge(), "at most 256 files can be merged at once!\n"));
    EXPECT_FALSE(mergedExists());
    std::filesystem::remove(directory().path() / "m" / "1000");
    EXPECT_TRUE(contains(merge(), "contains 1 k's"));
}

TEST_F(MergeServiceTest, TheDirectoryTextIsKeptAndShown) {
    put("a.txt", "5:P:1:2:1\n1 2\n");
    options.mergeDirectoryText = "m/";
    MainLoop::resetDefaults();
    answers("");
    const std::string shown = output([] { MergeService::run(); });
    EXPECT_TRUE(contains(shown, "Directory containing files to merge : m/\n"));
    EXPECT_TRUE(contains(shown, "Merged file m/Merged.crb generated"));
}
}  // namespace
