// The options and help menus driven through standard input: every item
// reaches ProgramOptions, the limits and defaults of each prompt, the tester
// checks, the "show me this again" flags; and, through the real program, the
// persistent settings reach Cribler.ini.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ConsoleSession.h"
#include "ProgramProcess.h"
#include "control/HelpMenu.h"
#include "control/OptionsMenu.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

class OptionsMenuTest : public ConsoleSession {
protected:
    void SetUp() override {
        ConsoleSession::SetUp();
        MainLoop::resetDefaults();
    }
    // Runs the options menu with the answers typed, then "no more options".
    std::string change(const std::string& typed) {
        // One visit makes one change: the added "n" answers "Would you change any more option ?".
        // The typed text must therefore answer every question of its item, no more and no fewer.
        // The options are not reset between calls, so a second change starts from the result of
        // the first.
        answers(typed + "n\n");
        return output([] { OptionsMenu::run(); });
    }
};

TEST_F(OptionsMenuTest, PriorityAndContinuingTheLastFile) {
    options.WorkerThreadPriorityLowest = true;
    const std::string shown = change("0\n0\n");
    EXPECT_FALSE(options.WorkerThreadPriorityLowest);
    EXPECT_TRUE(contains(shown, "\nWhat option do you want to change ?\n\t0 : Worker thread priority\n"));
    EXPECT_TRUE(contains(shown, "\nChanging the Worker thread priority :\n\t0 : Normal\n\t1 : Lowest\n"
                                "Please, enter your choice (1) : "));
    EXPECT_TRUE(contains(shown, "\nWould you change any more option ? (n) : "));
    // The empty answer takes Lowest although the setting is Normal at this point, so the default
    // of this prompt is fixed and not the current value.
    change("0\n\n");
    EXPECT_TRUE(options.WorkerThreadPriorityLowest);
    change("1\ny\n");
    EXPECT_TRUE(options.autoContinue);
}

TEST_F(OptionsMenuTest, TheNumberOfThreads) {
    const std::string shown = change("7\n2\n");
    EXPECT_EQ(options.Threads, 2u);
    EXPECT_TRUE(contains(shown, "\t6 : Use two save files\n\t7 : Number of threads...\n"));
    EXPECT_TRUE(contains(shown, "\nNumber of threads, 0 for every processor (1) : "));
    // 65 is one above the limit and is asked again. 0 is accepted and stored as 0, so its meaning,
    // every processor, has to be worked out where the threads are started.
    const std::string refused = change("7\n65\n0\n");
    EXPECT_TRUE(contains(refused, "That is not a valid number of threads!\nThe allowable range is 0 to 64\n"));
    EXPECT_EQ(options.Threads, 0u);
    // Here too the empty answer gives the fixed default of 1, not the 0 just stored.
    change("7\n\n");
    EXPECT_EQ(options.Threads, 1u);
}

TEST_F(OptionsMenuTest, StopCriteriaTakeTheirLimitsAndDefaults) {
    struct Case {
        const char* typed;  // kind, value, then no auto-increment and no tester
        StopKind kind;
        int64_t value;
    } cases[] = {
        {"1\n5000000\n", StopKind::UpToP, 5000000},  {"1\n500\n", StopKind::UpToP, 1000},
        {"1\n\n", StopKind::UpToP, 1000},            {"2\n0\n", StopKind::Remaining, 1000},
        {"2\n77\n", StopKind::Remaining, 77},        {"3\n0\n", StopKind::Hours, 24},
        {"3\n5\n", StopKind::Hours, 5},              {"4\n0.25\n", StopKind::Rate, 2},
        {"4\n\n", StopKind::Rate, 1},                {"4\n0\n", StopKind::Rate, 1},
        {"4\n2.3\n", StopKind::Rate, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every script holds just one value, so a value below the limit is not asked for again but
        // replaced: 500 becomes 1000 for p, 0 hours becomes 24. Rates are kept in tenths of a
        // second, so 2.3 is stored as 23, 0.25 as 2, and 0 is raised to 1.
        change(std::string("2\n") + c.typed + "n\nn\n");
        EXPECT_EQ(options.stopKind, c.kind);
        EXPECT_EQ(options.stopValue, c.value);
        EXPECT_FALSE(options.autoIncrement);
    }
}

TEST_F(OptionsMenuTest, AutoIncrementSkipsTheTesterQuestion) {
    options.passToTester = true;
    // After the kind and an empty line for the hours come "y" to auto-increment, the step, "y" to
    // a limit and the limit. A step of 0 and a limit of 0 both become 1, because a stored stopAt
    // of 0 means no limit.
    const std::string shown = change("2\n3\n\ny\n0\ny\n0\n");
    EXPECT_TRUE(options.autoIncrement);
    EXPECT_EQ(options.incrementStep, 1);
    EXPECT_EQ(options.stopAt, 1u);
    EXPECT_TRUE(options.passToTester);
    EXPECT_FALSE(contains(shown, "KVEX"));
    // Declining the limit has to clear the 1 left by the previous visit, or that old limit would
    // end the new series.
    change("2\n3\n\ny\n4\nn\n");
    EXPECT_EQ(options.incrementStep, 4);
    EXPECT_EQ(options.stopAt, 0u);
    change("2\n3\n\ny\n2\ny\n1500\n");
    EXPECT_EQ(options.stopAt, 1500u);
}

TEST_F(OptionsMenuTest, ManualStopKeepsTheLimitAndTheTester) {
    options.stopKind = StopKind::Hours;
    options.autoIncrement = true;
    options.stopAt = 99;
    options.passToTester = true;
    // Manual stop asks nothing further. It switches auto-increment off, since that needs a
    // criterion to end each run, but leaves the limit and the tester choice as they were.
    change("2\n0\n");
    EXPECT_EQ(options.stopKind, StopKind::Manual);
    EXPECT_FALSE(options.autoIncrement);
    EXPECT_EQ(options.stopAt, 99u);
    EXPECT_TRUE(options.passToTester);
}

TEST_F(OptionsMenuTest, TheTesterMustBeAnExecutableFileHere) {
    options.testerParameters = "-old";
    // The answers are: stop criteria, up to p, the default p, no auto-increment, and "y" to the
    // tester. No parameters are typed, because a failed check ends the item before they are asked
    // for.
    std::string shown = change("2\n1\n\nn\ny\n");
    EXPECT_TRUE(contains(shown, "I cannot find \"kvex\" in the current directory.\nTo automatically call KVEX, it "
                                "must be in the current directory."));
    EXPECT_FALSE(options.passToTester);
    EXPECT_TRUE(options.testerParameters.empty());

    directory().write("kvex", "#!/bin/sh\n");
    ::chmod((directory().path() / "kvex").c_str(), 0644);
    // The first refusal cleared the parameters, so they are set again to show that this second
    // check clears them as well.
    options.testerParameters = "-old";
    shown = change("2\n1\n\nn\ny\n");
    EXPECT_TRUE(contains(shown, "\"kvex\" is not an executable file.\n"));
    EXPECT_FALSE(options.passToTester);
    EXPECT_TRUE(options.testerParameters.empty());

    ::chmod((directory().path() / "kvex").c_str(), 0755);
    // Only the blanks and tabs at the two ends are removed; the spaces between the parameters are
    // kept, as they separate them.
    shown = change("2\n1\n\nn\ny\n \t -n -x 3  \n");
    EXPECT_TRUE(contains(shown, "Enter additionnal KVEX parameters, e.g. -n for low priority : "));
    EXPECT_TRUE(options.passToTester);
    EXPECT_EQ(options.testerParameters, "-n -x 3");
}

TEST_F(OptionsMenuTest, BitmapSizeAboveZeroUpTo485Megabytes) {
    const std::string refusal = "That is not a valid size!\nThe allowable range is above 0 up to 485.0 Mb\n";
    std::string shown = change("3\n485.1\n-1\n485\n");
    // The size is typed in megabytes and stored in bits: 485 x 1048576 x 8 = 4068474880. That is
    // beyond a signed 32-bit number but still below 2^32, which 512 megabytes would reach.
    EXPECT_EQ(options.BitmapThreshold, 4068474880);
    // Searching again from one past the first match proves at least two refusals, one for 485.1
    // and one for -1.
    std::size_t first = shown.find(refusal);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(shown.find(refusal, first + 1), std::string::npos);
    change("3\n\n");
    EXPECT_EQ(options.BitmapThreshold, 400000000);
    // A bitmap of no bit would split every range into one part per value: asked again.
    shown = change("3\n0\n0.0000001\n1\n");
    // 0.0000001 megabytes is about 0.84 of a bit, so it counts as no bit at all and is refused
    // like 0. The 1 that follows is 8388608 bits.
    EXPECT_EQ(options.BitmapThreshold, 8388608);
    first = shown.find(refusal);
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_NE(shown.find(refusal, first + 1), std::string::npos) << shown;
    change("3\n100\n");
    EXPECT_EQ(options.BitmapThreshold, 838860800);
}

TEST_F(OptionsMenuTest, MinutesBetweenSavesAtLeastTen) {
    const std::string refusal = "That is not a valid number of minutes!\nThe least is 10.\n";
    const std::string shown = change("4\n0\n5\n9\n10\n");
    std::size_t refusals = 0;
    // Starting again one character past each match lets the loop advance and end at npos. 0, 5 and
    // 9 are refused, and 10, the limit itself, is accepted.
    for (std::size_t at = shown.find(refusal); at != std::string::npos; at = shown.find(refusal, at + 1)) ++refusals;
    EXPECT_EQ(refusals, 3u) << shown;
    EXPECT_EQ(options.MinutesBetweenWrites, 10u);
    change("4\n45\n");
    EXPECT_EQ(options.MinutesBetweenWrites, 45u);
    change("4\n\n");
    EXPECT_EQ(options.MinutesBetweenWrites, 30u);
}

TEST_F(OptionsMenuTest, LogAndTwoSaveFilesExplainThemselvesUntilToldNotTo) {
    struct Case {
        const char* item;
        const char* explanation;
        // Pointers to members let one loop check both items, each with its own setting, flag and
        // slot in DefaultAnswers.
        bool ProgramOptions::*setting;
        bool ProgramOptions::*dontShow;
        int slot;
    } cases[] = {
        {"5\n", "The removed k's or n's will be appended to the file CRIBLER.DEL", &ProgramOptions::logRemoved,
         &ProgramOptions::DSM_LogDeleted, 2},
        {"6\n", "(For example, work.dat would be saved to work.dat~).\nShow me this again ? ",
         &ProgramOptions::TwoSaveFiles, &ProgramOptions::DSM_TwoSaveFiles, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Yes, and show it again: the explanation comes back next time.
        EXPECT_TRUE(contains(change(std::string(c.item) + "y\ny\n"), c.explanation));
        // The flag has the opposite sense of the question: "y" to "Show me this again ?" leaves it
        // false, and "n" sets it to true.
        EXPECT_TRUE(options.*c.setting);
        EXPECT_FALSE(options.*c.dontShow);
        EXPECT_EQ(options.DefaultAnswers[c.slot], 'y');
        // Yes, and don't show it again.
        EXPECT_TRUE(contains(change(std::string(c.item) + "\nn\n"), c.explanation));
        EXPECT_TRUE(options.*c.dontShow);
        // With the explanation gone its question is gone too, so from here on each script holds a
        // single answer for the item.
        EXPECT_FALSE(contains(change(std::string(c.item) + "y\n"), c.explanation));
        // No: the default answer follows.
        change(std::string(c.item) + "n\n");
        EXPECT_FALSE(options.*c.setting);
        EXPECT_EQ(options.DefaultAnswers[c.slot], 'n');
    }
}

TEST_F(OptionsMenuTest, SeveralChangesInOneVisit) {
    // The script is given directly because its closing "n" is already part of it. The "y" after 15
    // returns to the list of options, where item 0 sets the normal priority.
    answers("4\n15\ny\n0\n0\nn\n");
    output([] { OptionsMenu::run(); });
    EXPECT_EQ(options.MinutesBetweenWrites, 15u);
    EXPECT_FALSE(options.WorkerThreadPriorityLowest);
}

TEST_F(OptionsMenuTest, HelpMenuPrintsTheChosenTexts) {
    // About, then "y" for more help, then the types of sieve; the last empty line takes the
    // default "n" and leaves the menu.
    answers("1\ny\n4\n\n");
    const std::string shown = output([] { HelpMenu::run(); });
    EXPECT_TRUE(contains(shown, "\nWhat kind of help do you want to get ?\n\t0 : Usage\n\t1 : About\n\t2 : Contents\n"
                                "\t3 : What's new in this release\n\t4 : Types of sieve\n\t5 : Options\n"));
    EXPECT_TRUE(contains(shown, "Please, enter your choice (0) : \nCribler 2.82."));
    EXPECT_TRUE(contains(shown, "The available types of sieve are :"));
    EXPECT_TRUE(contains(shown, "Would you get any more help ? (n) : "));
}

TEST(MainMenu, TheSettingsChosenInTheMenusReachCriblerIni) {
    ScratchDirectory directory(false);
    // The services menu (whose reset would undo the minutes between saves), the
    // options: normal priority, 100 MB bitmap, 20 minutes, two save files
    // without its explanation again, the log without its explanation again;
    // then the help menu, and exit.
    const std::string typed =
        "3\n1\nnowhere\nn\n"
        "2\n0\n0\ny\n3\n100\ny\n4\n20\ny\n6\ny\nn\ny\n5\ny\nn\nn\n"
        "4\n0\nn\n5\n";
    // The real program runs as a separate process in its own directory, so the globals of this
    // test play no part and the settings can be seen only in the file it leaves behind.
    const ProgramProcess::Finished run = ProgramProcess::run(directory, {}, typed);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(contains(run.output, "not available"));
    EXPECT_TRUE(contains(run.output, "Usage"));
    EXPECT_TRUE(contains(run.output, "The directory is invalid!\n"));
    const std::string ini = directory.read("Cribler.ini");
    // The newline in each text closes the value, so "Threads = 1" cannot be satisfied by 16. The
    // 100 megabytes appear in bits, 100 x 8388608, and Threads, which no menu answer touched, is
    // written with its default.
    for (const char* line : {"WorkerThreadPriorityLowest = 0\n", "BitmapThreshold = 838860800\n",
                             "MinutesBetweenWrites = 20\n", "TwoSaveFiles = 1\n", "DSM_TwoSaveFiles = 1\n",
                             "DSM_LogDeleted = 1\n", "Threads = 1\n"})
        EXPECT_TRUE(contains(ini, line)) << line << ini;
}
}  // namespace
