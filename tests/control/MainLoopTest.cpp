// The main loop with a fake run in place of the sieve: each run is recorded
// with the values it was given, and ends by itself or as if stopped by the
// user.  The conversations are replayed through standard input.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "ConsoleSession.h"
#include "control/OutputFileCheck.h"
#include "control/Priority.h"
#include "control/RunSetup.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

// A copy of the global options and parameters taken as a run starts. The copy is needed because an
// auto-increment changes the same globals before its next run. fakeRun fills it by position, so
// the order of the fields must match the order of the values there.
struct RecordedRun {
    bool newFile;
    std::string outputFile;
    SieveMode mode;
    uint32_t base;
    int32_t fixedValue;
    int64_t rangeMin;
    int64_t rangeMax;
    int32_t chainLength;
    bool verify;
    std::string keptBackupOf;  // what the run was told its saves leave alone
};

// Emptied by SetUp, and again by each test that replays several cases, so that runs.size() counts
// the runs of one conversation.
std::vector<RecordedRun> runs;
int32_t endState = RunState::Stop;  // how the fake runs end
// How the fake runs end: the runs whose number is in emptiedRuns empty their store.
std::vector<std::size_t> emptiedRuns;

// Stands in for the sieve through MainLoop::startRun. It reports its result in two ways, as the
// real loop expects: runState tells whether the run completed or was interrupted, and the returned
// ending tells whether the store was emptied. It writes no output file, so a file found after a
// run comes from the main loop or from the test itself.
RunEnding fakeRun(bool newFile, const std::string& keptBackupOf) {
    runs.push_back({newFile, options.outputFile, params.mode, params.base, params.fixedValue,
                    params.rangeMin, params.rangeMax, params.chainLength, options.verify, keptBackupOf});
    runState = endState;
    // The run has already been added to the vector, so the numbers in emptiedRuns start at 1: {2}
    // empties the second run.
    const bool emptied = std::find(emptiedRuns.begin(), emptiedRuns.end(), runs.size()) != emptiedRuns.end();
    return {emptied ? RunEnding::Kind::Emptied : RunEnding::Kind::Looked, 0};
}

class MainLoopTest : public ConsoleSession {
protected:
    // The settings are globals shared by the tests of this program, so each test starts from the
    // defaults. The priority is set after resetDefaults, which could otherwise overwrite it.
    void SetUp() override {
        ConsoleSession::SetUp();
        runs.clear();
        endState = RunState::Stop;
        emptiedRuns.clear();
        MainLoop::startRun = &fakeRun;
        MainLoop::resetDefaults();
        options.WorkerThreadPriorityLowest = false;
    }

    // The command line of an unattended new sieve: -w -wp=out.txt -t -base -n
    // -kmin -kmax.
    void unattended(const char* type, const char* base, const char* fixed, const char* low,
                    const char* high) {
        // The values are handed over as text, exactly as the command line would, and the main loop
        // does the parsing. That lets a test pass an expression such as "3*5" or a value out of
        // range. Settings not named here are kept, so a test may set them before or after this
        // call.
        options.newFile = true;
        runState = RunState::Stop;
        options.outputFile = "out.txt";
        options.typeText = type;
        options.baseText = base;
        options.fixedText = fixed;
        options.minText = low;
        options.maxText = high;
    }

    // -osf=1 -osw: one hour per run, then the next n or k.
    void hourlyAutoIncrement() {
        // The stop kind matters as much as the flag: with autoIncrement alone the main loop makes
        // a single run and leaves the file name as it is. A test that wants the series to end by
        // itself also sets stopAt.
        options.stopKind = StopKind::Hours;
        options.stopValue = 1;
        options.autoIncrement = true;
    }

    // The answers must be in place before the loop starts reading. The status is assigned only
    // when MainLoop::run returns; when the program is ended from inside the loop, look at ended
    // and endStatus instead.
    std::string runLoop(const std::string& typed = "") {
        answers(typed);
        return output([this] { status = MainLoop::run(); });
    }

    // Starts at -1 so that it cannot be mistaken for 0 or 3, the two statuses the tests expect
    // from a loop that returned.
    int status = -1;  // what the last runLoop's main loop returned
};

TEST_F(MainLoopTest, UnattendedNewSieveAsksNothing) {
    unattended("0", "2", "1000", "1", "100000");
    options.stopKind = StopKind::UpToP;
    options.stopValue = 1000000000;
    std::string shown = runLoop();
    EXPECT_FALSE(ended);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mode, 0x1u);
    EXPECT_EQ(runs[0].base, 2u);
    EXPECT_EQ(runs[0].fixedValue, 1000);
    EXPECT_EQ(runs[0].rangeMin, 1);
    EXPECT_EQ(runs[0].rangeMax, 100000);
    EXPECT_TRUE(runs[0].newFile);
    EXPECT_TRUE(contains(shown, "Type : k.b^n+1\n")) << shown;
    EXPECT_TRUE(contains(shown, "There is a stop criterion for this sieve:\n\nSieve up to p = 1000000000.\n\n"));
    // ") : " is how a prompt with a default ends, as in "(y) : ", so finding it would mean that
    // the unattended run had stopped to ask.
    EXPECT_FALSE(contains(shown, ") : ")) << "a question was asked:\n" << shown;
    // The fake run writes nothing, so a file left here could come only from the check that the
    // output can be written.
    EXPECT_FALSE(directory().exists("out.txt")) << "the write test leaves no file behind";
}

TEST_F(MainLoopTest, UnattendedInvalidTypeStartsNothing) {
    unattended("25", "2", "1000", "1", "100");
    std::string shown = runLoop();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "25 : Invalid type of sieve.\n")) << shown;
}

// Unattended failures: which end the process with status 1 and which only end
// the main loop.
struct FailureCase {
    const char* type;
    const char* base;
    const char* fixed;
    const char* low;
    const char* high;
    bool primorial;
    const char* message;
    // True when the failure ends the process, false when the main loop merely returns without a
    // run.
    bool exits;
};

// Most of the cases sit just past a rule. In 10, 21 and 9 the base is a multiple of 5, 7 and 3, so
// that prime divides both terms of k.b^n+5, k.b^n+7 and 2k.b^n+3 for every n from 1 up. 255256 and
// 274580 are one above their limits. For base 3 with k = 5 the product is odd, so adding or taking
// away 1 gives an even number.
const FailureCase failureCases[] = {
    {"0", "2", "1000", "100", "50", false, "High limit must be >= Low limit !\n", true},
    {"19", "3", "5", "1", "100", false, "k ought to be even for that fixed k sieve.\n", true},
    {"19", "2", "3*5", "1", "100", false, "This ought to be a k.2^n fixed k sieve...\n", true},
    {"0", "2", "2", "1", "100", true, "Invalid number.\n", true},
    {"14", "10", "100", "1", "100", false, "5 will always divide k.10^n+5 - choose a different base.\n", false},
    {"15", "21", "100", "1", "100", false, "7 will always divide k.21^n+7 - choose a different base.\n", false},
    {"18", "9", "100", "1", "100", false, "3 will always divide 2k.9^n+3 - choose a different base.\n", false},
    {"16", "255256", "4", "1", "100", false, "requires the base to be <= 255255", false},
    {"0", "2", "274580", "1", "100", true, "The maximum value for a primorial is 274579#.\n", false},
};

TEST_F(MainLoopTest, UnattendedRuleFailures) {
    for (const FailureCase& c : failureCases) {
        // The reset comes first: it would otherwise undo the primorial mode and the values set for
        // this case.
        MainLoop::resetDefaults();
        runs.clear();
        options.primorialMode = c.primorial;
        unattended(c.type, c.base, c.fixed, c.low, c.high);
        std::string shown = runLoop();
        EXPECT_TRUE(runs.empty()) << c.message;
        EXPECT_TRUE(contains(shown, c.message)) << shown;
        // The exiting cases come first in the table, so the later ones also show that ended and
        // endStatus start afresh with each conversation.
        EXPECT_EQ(ended, c.exits) << c.message;
        EXPECT_EQ(endStatus, c.exits ? 1 : NotEnded) << c.message;
    }
}

TEST_F(MainLoopTest, AutoIncrementNumbersTheFilesAndStopsAtTheLimit) {
    unattended("0", "2", "1000", "1", "100");
    hourlyAutoIncrement();
    options.incrementStep = 2;
    // The limit is inclusive. From 1000 in steps of 2 the runs are 1000, 1002 and 1004; the next
    // value, 1006, is past 1004 and ends the series.
    options.stopAt = 1004;
    std::string shown = runLoop();
    ASSERT_EQ(runs.size(), 3u) << shown;
    const char* names[] = {"1000_out.txt", "1002_out.txt", "1004_out.txt"};
    for (int i = 0; i < 3; ++i) {
        // Each run gets its value as a prefix to the name originally given, not to the name of the
        // run before; otherwise the second would be 1002_1000_out.txt.
        EXPECT_EQ(runs[i].outputFile, names[i]);
        EXPECT_EQ(runs[i].fixedValue, 1000 + 2 * i);
        EXPECT_EQ(runs[i].rangeMin, 1);
        EXPECT_EQ(runs[i].rangeMax, 100);
    }
    EXPECT_TRUE(contains(shown, "The output files will be called 1000_out.txt, 1002_out.txt, etc...\n"));
    EXPECT_TRUE(contains(shown, "Sieve for 1 hours"));
    EXPECT_TRUE(contains(shown, "Next value for n = 1004\nkmin = 1\nkmax = 100\n"));
    EXPECT_TRUE(contains(shown, "The sieve limit has been reached\n"));
}

TEST_F(MainLoopTest, AutoIncrementWithoutAStopKindRunsOnce) {
    unattended("0", "2", "1000", "1", "100");
    options.autoIncrement = true;
    runLoop();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outputFile, "out.txt");
}

TEST_F(MainLoopTest, AutoIncrementEndsWhenTheUserStopsARun) {
    unattended("0", "2", "1000", "1", "100");
    hourlyAutoIncrement();
    // An interrupted run ends the whole series, not just its own value. No stopAt is set here, so
    // the interruption is what keeps the count at one.
    endState = RunState::Interrupted;
    runLoop();
    EXPECT_EQ(runs.size(), 1u);
}

// A run that empties its store is a result: an unattended sieve ends with
// status 3 once every run is done (an auto-increment goes on to its next
// value), and the status says whether any run of it emptied.
TEST_F(MainLoopTest, AnEmptiedStoreEndsAnUnattendedSieveWithThree) {
    struct Case {
        bool autoIncrement;
        std::vector<std::size_t> emptied;
        std::size_t runs;
        int status;
    };
    // With stopAt at 1002 and the step left at its default, the series is 1000, 1001 and 1002,
    // hence three runs. Emptying the first or second of them still gives 3 at the end, so the
    // status must be remembered across the runs rather than taken from the last one.
    const Case cases[] = {
        {false, {}, 1, 0}, {false, {1}, 1, 3}, {true, {1}, 3, 3}, {true, {2}, 3, 3}, {true, {}, 3, 0},
    };
    for (const Case& c : cases) {
        MainLoop::resetDefaults();
        runs.clear();
        emptiedRuns = c.emptied;
        unattended("0", "2", "1000", "1", "100");
        if (c.autoIncrement) {
            hourlyAutoIncrement();
            options.stopAt = 1002;
        }
        const std::string shown = runLoop();
        EXPECT_EQ(runs.size(), c.runs) << shown;
        EXPECT_EQ(status, c.status) << "auto-increment " << c.autoIncrement << ", " << c.emptied.size()
                                    << " emptied";
    }
}

// Interactively, a run that empties its store goes back to the main menu
// (no tester to call: nothing is left to test), and the exit there is 0.
TEST_F(MainLoopTest, AnEmptiedStoreReturnsToTheMenu) {
    emptiedRuns = {1};
    // The tester is switched on so that the missing KVEX question shows a decision of the main
    // loop and not merely a setting that was off.
    options.passToTester = true;
    const std::string shown = runLoop(
        "0\n"          // main menu: a new file
        "n\n"          // verify
        "work.txt\n"   // output file
        "\n"           // primorial mode: no
        "0\n"          // type
        "2\n"          // base
        "\n"           // even k's: no
        "500\n"        // n
        "1\n"          // kmin
        "1000\n"       // kmax
        "\n"           // ready: yes
        "5\n");        // main menu: exit
    // A script that falls out of step with the questions runs out of answers, and the end of input
    // ends the program. This check therefore also proves that the script matched the conversation.
    EXPECT_FALSE(ended) << shown;
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(status, 0);
    // The menu again after the run, and no question of the tester.
    EXPECT_NE(shown.find("What do you want to do now ?"), shown.rfind("What do you want to do now ?")) << shown;
    EXPECT_FALSE(contains(shown, "KVEX"));
}

TEST_F(MainLoopTest, FixedKIncrementsKeepTheParityOfTheBase) {
    struct Case {
        const char* base;
        const char* k;
        std::vector<int32_t> values;
    };
    // No step is given, yet k moves by 2. With base 2 an even k adds nothing new, since 6.2^n is
    // 3.2^(n+1); with base 3 an odd k gives an odd product, whose neighbours are even. So k stays
    // odd for an even base and even for an odd one.
    const Case cases[] = {{"2", "5", {5, 7, 9}}, {"3", "4", {4, 6, 8}}};
    for (const Case& c : cases) {
        MainLoop::resetDefaults();
        runs.clear();
        // The comparison goes through std::string to compare the characters; two const char* would
        // compare addresses.
        unattended(c.base == std::string("2") ? "16" : "19", c.base, c.k, "1000", "2000");
        hourlyAutoIncrement();
        // The last expected value is itself the limit, which must still be sieved.
        options.stopAt = static_cast<uint32_t>(c.values.back());
        std::string shown = runLoop();
        ASSERT_EQ(runs.size(), c.values.size()) << shown;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].fixedValue, c.values[i]);
            EXPECT_EQ(runs[i].rangeMin, 1000);
        }
        EXPECT_TRUE(contains(shown, "The autoincrement 'k' flag is set."));
        EXPECT_TRUE(contains(shown, "nmin = 1000\nnmax = 2000\n")) << shown;
    }
}

TEST_F(MainLoopTest, PrimorialIncrementStepsThroughPrimes) {
    unattended("0", "2", "1000", "1", "100");
    options.primorialMode = true;
    hourlyAutoIncrement();
    // The starting value 1000 is lowered to the prime 997. The next prime is 1009, and the one
    // after it, 1013, lies past 1010, which leaves two runs. The limit need not be prime.
    options.stopAt = 1010;
    std::string shown = runLoop();
    ASSERT_EQ(runs.size(), 2u) << shown;
    EXPECT_EQ(runs[0].fixedValue, 997);
    EXPECT_EQ(runs[1].fixedValue, 1009);
    // The same type without primorial mode gives 0x1, so primorial mode shows as the added bit
    // 0x40.
    EXPECT_EQ(runs[0].mode, 0x41u);
    EXPECT_TRUE(contains(shown, "Prime value for n = 997\n"));
    EXPECT_TRUE(contains(shown, "997_out.txt, 1009_out.txt"));
}

TEST_F(MainLoopTest, AutoIncrementStartingAboveItsEndStartsNothing) {
    unattended("0", "2", "1000", "1", "100");
    hourlyAutoIncrement();
    // The limit is checked before the first run as well as between runs: 1000 is already past 999,
    // so nothing is sieved.
    options.stopAt = 999;
    std::string shown = runLoop();
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "You have indicated that n should be incremented up to 999, but the "
                                "starting value of 1000 is less than this!\n"));
}

// An interactive new sieve, answered line by line.
TEST_F(MainLoopTest, InteractiveNewSieveThenExit) {
    runLoop(
        "0\n"          // main menu: a new file
        "y\n"          // verify
        "work.txt\n"   // output file
        "\n"           // primorial mode: no
        "10\n"         // type: CC 1st kind
        "2\n"          // base
        "\n"           // even k's: no
        "500\n"        // n
        "1\n"          // kmin
        "1000\n"       // kmax
        "5\n"          // chain length
        "\n"           // ready: yes
        "5\n");        // main menu: exit
    EXPECT_FALSE(ended);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outputFile, "work.txt");
    // The mode is a set of bits derived from the type, not the type number typed: 10 becomes 0x2A.
    EXPECT_EQ(runs[0].mode, 0x2Au);
    EXPECT_EQ(runs[0].chainLength, 5);
    EXPECT_TRUE(runs[0].verify);
}

// Interactive answers that a rule refuses are asked for again.
TEST_F(MainLoopTest, InteractiveRefusalsAskAgain) {
    struct Case {
        const char* typeText;  // from -t
        const char* typed;
        const char* shown;
        int32_t fixedValue;
    };
    // The typed text holds the refused answer followed by the accepted one. In primorial mode
    // there is no answer for a base or for even k's, because neither is asked. The 119248 digits
    // go with the limit: the natural logarithm of n# is close to n, and 274579 / 2.302585 is about
    // 119248. The 1000 typed next is lowered to the prime 997.
    const Case cases[] = {
        {"25", "0\n\nw\n\n0\n2\n\n500\n1\n100\n\n5\n",
         "What type of sieve do you want to do ?\nThe available types of sieve are :\n\t0 : k.b^n+1\n", 500},
        {"", "0\n\nw\ny\n0\n300000\n1000\n1\n100\n\n5\n",
         "n = The maximum value for a primorial is 274579#.\nWhat are you thinking of? That has got about "
         "119248 decimal digits!\n",
         997},
        {"", "0\n\nw\ny\n0\n1\n1000\n1\n100\n\n5\n", "n = Invalid number ; n = ", 997},
        // A base of 1 is refused before n is asked for.
        {"", "0\n\nw\n\n0\n1\n2\n\n500\n1\n100\n\n5\n",
         "Base = The base must lie between 2 and 2147483647 - choose a different base.\nBase = Include even k's ? "
         "(n) : n = ",
         500},
    };
    for (const Case& c : cases) {
        MainLoop::resetDefaults();
        runs.clear();
        options.typeText = c.typeText;
        std::string shown = runLoop(c.typed);
        ASSERT_EQ(runs.size(), 1u) << shown;
        EXPECT_EQ(runs[0].fixedValue, c.fixedValue);
        // Typed answers are not echoed into the captured output, so a refusal follows its prompt
        // on the same line and the expected texts run the two together.
        EXPECT_TRUE(contains(shown, c.shown)) << shown;
    }
}

TEST_F(MainLoopTest, ChainLengthChecks) {
    // After kmax come three answers for the chain length: "x" is no number, 2 is below the least
    // length, and the empty line takes the default of 3. The next empty line confirms the start
    // and 5 leaves the menu.
    std::string shown = runLoop("0\n\nw\n\n11\n2\n\n500\n1\n100\nx\n2\n\n\n5\n");
    ASSERT_EQ(runs.size(), 1u) << shown;
    EXPECT_EQ(runs[0].chainLength, 3);
    EXPECT_TRUE(contains(shown, "\tchain length = (3) Invalid number ; chain length = (3) "
                                "Too small value ; chain length = (3) "))
        << shown;
}

TEST_F(MainLoopTest, NotReadyReturnsToTheMenuWithTheStopCriterionReset) {
    // A stop criterion set beforehand adds the question "Do you want to continue?" to the
    // conversation. The script answers it with an empty line before it answers "n" to being ready.
    options.stopKind = StopKind::Hours;
    options.stopValue = 5;
    std::string shown = runLoop("0\n\nw\n\n0\n2\n\n500\n1\n100\n\nn\n5\n");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "Do you want to continue? (y) : Are you ready to start sieving ? (y) : "))
        << shown;
    // Declining drops the criterion, so a sieve started next from the menu does not inherit the
    // five hours.
    EXPECT_EQ(options.stopKind, StopKind::Manual);
    EXPECT_FALSE(ended);
}

TEST_F(MainLoopTest, EndOfInputEndsTheProgramWithStatusOne) {
    // Choosing a new file leads straight to a question with no answer left. The program must end
    // there; asking again at the end of input would loop forever.
    runLoop("0\n");
    EXPECT_TRUE(ended);
    EXPECT_EQ(endStatus, 1);
}

TEST_F(MainLoopTest, BaseRulesAreRetriedOneByOne) {
    // 4-tuple: base 35 fails the rule for 5, 14 then fails the rule for 7, and
    // 10 (a multiple of 5) is taken because the rule for 5 is not applied again.
    std::string shown = runLoop("0\n\nw\n\n15\n35\n100\n14\n10\n1\n100\n\n5\n");
    ASSERT_EQ(runs.size(), 1u) << shown;
    EXPECT_EQ(runs[0].base, 10u);
    // n is asked for before these rules are applied, which is why 100 follows 35 in the script and
    // the new bases come after it. 35 is 5 x 7 and 14 is 2 x 7, and "kmin = " directly after the
    // last prompt shows that 10 raised no further message.
    EXPECT_TRUE(contains(shown, "5 will always divide k.35^n+5 - choose a different base.\nBase = "
                                "7 will always divide k.14^n+7 - choose a different base.\nBase = "
                                "kmin = "))
        << shown;
}

TEST_F(MainLoopTest, FermatDivisorQuestion) {
    // The "y" after the range 1 to 100 answers the Fermat question. It arises for k.2^n+1, the
    // form that the prime divisors of the larger Fermat numbers have.
    std::string shown = runLoop("0\n\nw\n\n16\n2\n3\n1\n100\ny\n\n5\n");
    ASSERT_EQ(runs.size(), 1u) << shown;
    EXPECT_EQ(runs[0].mode, 0x2101u);
    EXPECT_TRUE(contains(shown, "You are sieving 3.2^n+1. Are you looking for a divisor of a Fermat number?"));
}

TEST_F(MainLoopTest, RangeTooLargeWarning) {
    std::string shown = runLoop("0\n\nw\n\n0\n2\n\n500\n1\n1000000000\nn\n5\n");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "The range of k that you have specified (1000000000) is too large to fit "
                                "into the bitmap, which can hold 400000000 k's.\n"))
        << shown;
    // The range 1 to 1000000000 holds 1000000000 values at one bit each, and 1000000000 /
    // 400000000 = 2.5 is rounded up to 3 parts. The "n" in the script declines to go on, which
    // leads back to the menu.
    EXPECT_TRUE(contains(shown, "break this up into 3 smaller ranges"));
}

TEST_F(MainLoopTest, ExistingOutputFileIsKeptAside) {
    struct Case {
        bool unattended;
        bool twoSaveFiles;
        bool alwaysSave;
        bool movedAside;
    };
    // The unattended cases show that TwoSaveFiles alone decides when nobody can be asked. In the
    // interactive case DSM_AlwaysSave suppresses the question, so its script holds no answer for
    // it.
    const Case cases[] = {{true, true, false, true}, {true, false, false, false}, {false, true, true, true}};
    for (const Case& c : cases) {
        MainLoop::resetDefaults();
        runs.clear();
        directory().write("out.txt", "old");
        // The backup of the previous case has to go, or the second case, which expects none, would
        // find it.
        std::remove("out.txt~");
        options.TwoSaveFiles = c.twoSaveFiles;
        options.DSM_AlwaysSave = c.alwaysSave;
        if (c.unattended) {
            unattended("0", "2", "1000", "1", "100");
            runLoop();
        } else {
            runLoop("0\n\nout.txt\n\n0\n2\n\n500\n1\n100\n\n5\n");
        }
        ASSERT_EQ(runs.size(), 1u);
        // The backup is a copy beside the file, which stays until the first save.
        EXPECT_EQ(directory().exists("out.txt~"), c.movedAside);
        if (c.movedAside) {
            EXPECT_EQ(directory().read("out.txt~"), "old");
        }
        EXPECT_EQ(directory().read("out.txt"), "old");
        // The run is given the name of the output file, not of the backup, and an empty string
        // when no backup was made. It needs this so that its own saves do not replace the "old"
        // contents just put aside.
        EXPECT_EQ(runs[0].keptBackupOf, c.movedAside ? "out.txt" : "");
    }
    // Answering Save keeps it the same way.
    MainLoop::resetDefaults();
    runs.clear();
    std::remove("out.txt~");
    options.DSM_AlwaysSave = false;
    // The question about the existing file comes after the range: "0" chooses Save, "n" declines
    // to make that the rule for later, and the empty line confirms the start.
    const std::string shown = runLoop("0\n\nout.txt\n\n0\n2\n\n500\n1\n100\n0\nn\n\n5\n");
    ASSERT_EQ(runs.size(), 1u) << shown;
    EXPECT_EQ(directory().read("out.txt~"), "old");
    EXPECT_EQ(directory().read("out.txt"), "old");
    EXPECT_EQ(runs[0].keptBackupOf, "out.txt");
}

TEST_F(MainLoopTest, ExistingOutputFileQuestions) {
    directory().write("out.txt", "old");
    options.TwoSaveFiles = true;
    // Save / Don't save / Cancel, then "always save" answered no.
    std::string shown = runLoop("0\n\nout.txt\n\n0\n2\n\n500\n1\n100\n2\nn\n5\n");
    // Cancel gives up the whole sieve, not only the backup: no run starts, and the file keeps its
    // contents.
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "The output file out.txt already exists.\nShall I save its contents to out.txt~ ?\n"));
    EXPECT_TRUE(contains(shown, "\t2 : Cancel\n"));
    EXPECT_FALSE(options.DSM_AlwaysSave);
    EXPECT_EQ(directory().read("out.txt"), "old");
}

TEST_F(MainLoopTest, WriteTestKeepsAnExistingFile) {
    directory().write("work.txt", "1000:P:1:2:1\n3 1000\n");
    // The check must open the file without truncating it, since an earlier sieve may be stored
    // there, and must remove only a file that it created itself.
    EXPECT_TRUE(OutputFileCheck::canWrite("work.txt"));
    EXPECT_EQ(directory().read("work.txt"), "1000:P:1:2:1\n3 1000\n");
    EXPECT_TRUE(OutputFileCheck::canWrite("new.txt"));
    EXPECT_FALSE(directory().exists("new.txt"));
    EXPECT_FALSE(OutputFileCheck::canWrite("no-such-directory/new.txt"));
}

TEST_F(MainLoopTest, UnwritableOutputEndsTheSieve) {
    unattended("0", "2", "1000", "1", "100");
    options.outputFile = "no-such-directory/out.txt";
    std::string shown = runLoop();
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(contains(shown, "The output file could not be opened.\n"));
}

TEST_F(MainLoopTest, StopCriterionDescriptions) {
    struct Case {
        StopKind kind;
        int64_t value;
        const char* text;
    };
    // Rate is stored in tenths of a second, so 25 is shown as 2.5. Manual has no criterion to
    // describe and gives an empty text.
    const Case cases[] = {{StopKind::UpToP, 5000, "Sieve up to p = 5000"},
                          {StopKind::Hours, 24, "Sieve for 24 hours"},
                          {StopKind::Rate, 25, "Sieve until k's or n's are being removed every 2.5 seconds"},
                          {StopKind::Remaining, 1000, "Sieve until fewer than 1000 k's or n's remain"},
                          {StopKind::Manual, 0, ""}};
    for (const Case& c : cases) {
        options.stopKind = c.kind;
        options.stopValue = c.value;
        EXPECT_EQ(RunSetup::describeStopCriterion(), c.text);
    }
}

TEST_F(MainLoopTest, TesterAfterTheRun) {
    struct Case {
        bool unattended;
        int32_t runEnd;
        const char* typed;  // answers after the run
        const char* shown;
        // Whether the tester was called is read from "...failed!": the launch cannot succeed in
        // this test, so an attempt always leaves that line.
        bool launched;
    };
    // A completed run calls the tester without a question. After an interrupted one, an unattended
    // sieve ends without calling it, while an interactive one leaves the choice to the user.
    const Case cases[] = {
        {true, RunState::Stop, "", "\n*** SIEVING COMPLETE - CALLING KVEX...\n...failed!\n", true},
        {true, RunState::Interrupted, "",
         "The sieving was stopped before the Stop Criterion was reached, Program terminated.\n", false},
        {false, RunState::Interrupted, "n\n5\n",
         "The sieving was stopped before the Stop Criterion was reached.\nDo you want to send the "
         "data to KVEX anyway ? ",
         false},
        {false, RunState::Interrupted, "y\n5\n", "anyway ?  (y) : \n*** SIEVING COMPLETE", true},
    };
    for (const Case& c : cases) {
        MainLoop::resetDefaults();
        runs.clear();
        endState = c.runEnd;
        if (c.unattended) unattended("0", "2", "1000", "1", "100");
        // The + binds tighter than the ?:, so c.typed is added to the interactive script only. No
        // answer about an existing out.txt is needed, because the fake run never creates one.
        std::string typed = c.unattended ? "" : std::string("0\n\nout.txt\n\n0\n2\n\n500\n1\n100\n\n") + c.typed;
        options.passToTester = true;
        std::string shown = runLoop(typed);
        EXPECT_EQ(runs.size(), 1u);
        EXPECT_TRUE(contains(shown, c.shown)) << shown;
        EXPECT_EQ(contains(shown, "...failed!"), c.launched) << shown;
        EXPECT_FALSE(ended);
    }
}

TEST_F(MainLoopTest, LowestPriorityRunsUnderSchedIdleAndEndsWithTheRun) {
    bool idleAllowed = false;
    // The trial is made on a thread of its own, so the test thread keeps its policy whatever the
    // outcome. join also makes idleAllowed ready to be read. SCHED_IDLE takes a static priority of
    // 0, which none{} supplies.
    std::thread([&idleAllowed] {
        sched_param none{};
        idleAllowed = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
    }).join();
    if (!idleAllowed) GTEST_SKIP() << "this system refuses SCHED_IDLE";
    static int policyInRun = -1;
    // The run's ending comes back from the thread of the run.
    static std::string backupInRun;
    // The lambda captures nothing, so it converts to a plain function pointer like fakeRun. This
    // is why the two results are static: a lambda can use static locals without capturing them.
    auto record = [](bool, const std::string& keptBackupOf) {
        policyInRun = Priority::currentPolicy();
        backupInRun = keptBackupOf;
        return RunEnding{RunEnding::Kind::Emptied, 7};
    };
    // The last argument asks for the lowest priority. The 7 proves that the ending made inside the
    // run reaches the caller intact.
    EXPECT_EQ(Priority::runSieve(record, true, "kept.txt", true).p, 7);
    EXPECT_EQ(policyInRun, SCHED_IDLE);
    EXPECT_EQ(backupInRun, "kept.txt");
    // The calling thread must come out with its normal policy; otherwise the menus and every later
    // run would stay idle.
    EXPECT_EQ(Priority::currentPolicy(), SCHED_OTHER);
    EXPECT_EQ(Priority::runSieve(record, true, "", false).kind, RunEnding::Kind::Emptied);
    // The static still held SCHED_IDLE from the first call, so this value shows that the second
    // run really took place at normal priority.
    EXPECT_EQ(policyInRun, SCHED_OTHER);
    EXPECT_EQ(backupInRun, "");
}
}  // namespace
