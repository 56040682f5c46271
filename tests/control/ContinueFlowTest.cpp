// Continuing an old sieve file through the main loop with a fake run: the
// values shown back, the run started on the file's contents, the range kept
// for an auto-increment, and a file continued into itself kept on disk.
#include <gtest/gtest.h>

#include "ConsoleSession.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

// What one start of a run looked like from inside: the fake run appends a record to seen for each
// start the main loop makes, and the tests then check how many there are and what they hold. The
// values are copied at that moment because the main loop may go on to change options, params and
// the disk.
struct SeenByRun {
    bool newFile = true;
    std::string outputFile;
    std::string outputOnDisk;  // what the output file held when the run began
    int32_t fixedValue = 0;
    int64_t rangeMin = 0;
    int64_t rangeMax = 0;
};
std::vector<SeenByRun> seen;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contentsOf(const std::string& name) {
    std::string text;
    if (FILE* file = std::fopen(name.c_str(), "r")) {
        // c is an int so that EOF stays distinct from every byte value, 0xFF included.
        for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(file);
    }
    return text;
}

RunEnding fakeRun(bool newFile, const std::string&) {
    // The initializer is positional, so its order must follow the fields of SeenByRun. The output
    // file is read here, before the run returns, to catch a file emptied too early.
    seen.push_back({newFile, options.outputFile, contentsOf(options.outputFile), params.fixedValue,
                    params.rangeMin, params.rangeMax});
    // No sieving is done; the state and ending set here hand control straight back to the main
    // loop, which may then start another run.
    runState = RunState::Stop;
    return {RunEnding::Kind::Looked, 0};
}

class ContinueFlowTest : public ConsoleSession {
protected:
    void SetUp() override {
        ConsoleSession::SetUp();
        // seen is shared by the whole test program, so records of an earlier test would spoil the
        // counts.
        seen.clear();
        MainLoop::startRun = &fakeRun;
        MainLoop::resetDefaults();
        options.WorkerThreadPriorityLowest = false;
    }

    // -c -ci=input -co=output: an unattended continue.
    std::string continueUnattended(const std::string& input, const std::string& outputName) {
        options.newFile = false;
        runState = RunState::Stop;
        options.inputFile = input;
        options.outputFile = outputName;
        // There is no input to read, so a continue that asked a question would get no answer.
        answers("");
        return output([] { MainLoop::run(); });
    }
};

// shown needs to be only a connected part of the output, so a case can leave out the lines it does
// not test.
struct ShownCase {
    const char* file;
    const char* shown;
};

// The n shown can differ from the n column: the 1:5:3:42 file holds 101 and shows n = 100, while
// the Y file holds 101 and shows 101. With 257 the rows 3 1000 and 3 1004 give k = 3 and the range
// 1000 to 1004; in the ABC form k comes from the product 3*5*7, not from the column of ones.
const ShownCase shownCases[] = {
    {"1000:P:1:2:1\n3 1000\n7 1000\n",
     "base = 2, n = 1000, kmin =3, kmax = 7\nType : k.b^n+1\nUse normal mode\n"},
    {"1000:Y:3:2:29\n3 101\n9 101\n",  // LP: the user's n is shown again
     "base = 2, n = 101, kmin =3, kmax = 9\nType : LP: k.b^n+/-1 & k.b^(n-1)+1 & k.b^(n+1)+1\n"},
    {"1000:1:5:3:42\n4 101\n",
     "base = 3, n = 100, kmin =4, kmax = 4\nType : CC 1st kind\tchain length = 5\nUse normal mode\n"},
    {"1000:S:1:3:1034\n2 50\n",
     "base = 3, n = 50, kmin =2, kmax = 2\nType : SG: k.b^n-1 & 2k.b^n-1\nUse normal mode, No Generalized chains\n"},
    {"1000:P:1:2:16385\n2 50\n", "Use normal mode, Include even k's\n"},
    {"1000:P:1:2:65\n3 997\n", "n = 997, kmin =3, kmax = 3\nType : k.n#+1\nUse primorial mode\n"},
    {"1000:P:1:2:257\n3 1000\n3 1004\n", "base = 2, k = 3, nmin = 1000, nmax = 1004\nType : k.b^n+1 with k fixed\n"},
    {"ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 1000\n",
     "base = 2, k = 3*5*7, nmin = 1000, nmax = 1000\nType : k.b^n+1 with k fixed\nUse normal mode\n"},
};

TEST_F(ContinueFlowTest, ShowsTheValuesOfTheFile) {
    for (const ShownCase& c : shownCases) {
        // SetUp runs once for the whole table, so each case must drop the settings and records
        // left by the one before.
        MainLoop::resetDefaults();
        seen.clear();
        directory().write("in.txt", c.file);
        std::string shown = continueUnattended("in.txt", "out.txt");
        ASSERT_EQ(seen.size(), 1u) << shown;
        EXPECT_FALSE(seen[0].newFile);
        EXPECT_TRUE(contains(shown, c.shown)) << shown;
    }
}

TEST_F(ContinueFlowTest, UnreadableOrUnknownFileStartsNothing) {
    std::string shown = continueUnattended("missing.txt", "out.txt");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(contains(shown, "Cannot open the input file")) << shown;
    // The header is well formed, but its last field, 99, is refused as a type of sieve.
    directory().write("odd.txt", "1000:P:1:2:99\n3 1000\n");
    shown = continueUnattended("odd.txt", "out.txt");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(contains(shown, "The type of sieve of this file is unknown")) << shown;
}

TEST_F(ContinueFlowTest, FileContinuedIntoItselfStaysOnDiskUntilTheRun) {
    const std::string file = "1000:P:1:2:1\n3 1000\n7 1000\n";
    directory().write("work.txt", file);
    // Interactive, one save file: the user confirms that work.txt may be written.
    answers("1\n\nwork.txt\nwork.txt\n\n\n5\n");
    std::string shown = output([] { MainLoop::run(); });
    ASSERT_EQ(seen.size(), 1u) << shown;
    EXPECT_TRUE(contains(shown, "The output file work.txt already exists - continue? (y) : "));
    // The first check covers the time up to the start of the run, the second the time after it;
    // the fake run itself writes nothing.
    EXPECT_EQ(seen[0].outputOnDisk, file);
    EXPECT_EQ(directory().read("work.txt"), file);
}

TEST_F(ContinueFlowTest, AutoIncrementAfterAContinuedFileKeepsItsRange) {
    directory().write("in.txt", "1000:P:1:2:1\n3 1000\n7 1000\n");
    options.stopKind = StopKind::Hours;
    options.stopValue = 1;
    options.autoIncrement = true;
    // The file's n is 1000 and the last one wanted is 1001, so exactly two runs start: the
    // continued file, then a new one for 1001 that takes over kmin 3 and kmax 7.
    options.stopAt = 1001;
    std::string shown = continueUnattended("in.txt", "out.txt");
    ASSERT_EQ(seen.size(), 2u) << shown;
    EXPECT_EQ(seen[0].outputFile, "1000_out.txt");
    EXPECT_EQ(seen[1].outputFile, "1001_out.txt");
    EXPECT_TRUE(seen[1].newFile);
    EXPECT_EQ(seen[1].fixedValue, 1001);
    EXPECT_EQ(seen[1].rangeMin, 3);
    EXPECT_EQ(seen[1].rangeMax, 7);
}

TEST_F(ContinueFlowTest, ConfigurationFileInputNameContinuesUnattended) {
    directory().write("last.txt", "1000:P:1:2:1\n3 1000\n");
    // Neither newFile nor an output name is set: the name from the configuration alone must start
    // the continue, and the file is continued into itself.
    options.iniInputFileName = "last.txt";
    answers("");
    std::string shown = output([] { MainLoop::run(); });
    ASSERT_EQ(seen.size(), 1u) << shown;
    EXPECT_EQ(seen[0].outputFile, "last.txt");
    EXPECT_FALSE(ended);

    seen.clear();
    MainLoop::resetDefaults();
    options.iniInputFileName = "gone.txt";
    // The missing file must lead back to the menu, which reads this one answer, instead of
    // starting a run.
    answers("5\n");
    shown = output([] { MainLoop::run(); });
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(contains(shown, "The sieve could not continue sieving the previous file!\n"));
    EXPECT_TRUE(contains(shown, "What do you want to do now ?"));
}
}  // namespace
