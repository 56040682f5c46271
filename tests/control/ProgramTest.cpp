// The program as a whole, run in a fresh directory with its answers piped in:
// the unattended example, and the endings that must leave Cribler.ini alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "ProgramProcess.h"

namespace {
using ProgramProcess::run;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ProgramTest, UnattendedNewSieveRunsWithoutAQuestion) {
    ScratchDirectory directory(false);
    ProgramProcess::Finished result = run(directory,
                               {"-w", "-wp=out.txt", "-t=0", "-base=2", "-n=1000", "-kmin=1",
                                "-kmax=1000", "-osp=1000"},
                               "");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, "Type : k.b^n+1\n")) << result.output;
    EXPECT_FALSE(contains(result.output, ") : ")) << result.output;
    EXPECT_TRUE(directory.exists("Cribler.ini"));
}

TEST(ProgramTest, UnattendedInvalidTypeStartsNothing) {
    ScratchDirectory directory(false);
    ProgramProcess::Finished result = run(directory,
                               {"-w", "-wp=out.txt", "-t=25", "-base=2", "-n=1000", "-kmin=1",
                                "-kmax=1000"},
                               "");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.output, "25 : Invalid type of sieve.\n")) << result.output;
    EXPECT_FALSE(contains(result.output, "Type : "));
    EXPECT_FALSE(directory.exists("out.txt"));
}

// An unattended sieve whose set-up is refused ends with status 1, through the
// main loop's normal end, which rewrites Cribler.ini.
TEST(ProgramTest, RefusedUnattendedSieveEndsWithStatusOne) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<std::string> range = {"-kmin=1", "-kmax=1000", "-osp=2000"};
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-w", "-wp=out.txt"});
        arguments.insert(arguments.end(), range.begin(), range.end());
        return arguments;
    };
    const Case cases[] = {
        {with({"-t=25", "-base=2", "-n=1000"}), "25 : Invalid type of sieve.\n"},
        {with({"-t=14", "-base=10", "-n=100"}), "5 will always divide k.10^n+5 - choose a different base.\n"},
        {with({"-t=0", "-base=0", "-n=100"}), "The base must lie between 2 and 2147483647"},
        {with({"-t=0", "-base=1", "-n=100"}), "The base must lie between 2 and 2147483647"},
        {with({"-t=1", "-base=4294967298", "-n=100"}), "The base must lie between 2 and 2147483647"},
        {with({"-t=10", "-l=101", "-base=2", "-n=100"}), "The chain length must lie between 3 and 100."},
        {with({"-t=0", "-base=2", "-n=0"}), "The exponent n must be at least 1 (2 for LP and LM)."},
        {with({"-t=0", "-base=2", "-n=1000", "-osw", "-osn=5"}),
         "You have indicated that n should be incremented up to 5, but the starting value of 1000 is "
         "less than this!"},
        {{"-c", "-ci=missing.txt", "-cp=out.txt"}, "Cannot open the input file"},
        {{"-c", "-ci=bare.txt", "-cp=out.txt"}, "The base must be at least 2."},
        {{"-c", "-ci=mixed.txt", "-cp=out.txt"}, "The line '5 1001' does not have the n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        directory.write("Cribler.ini", "MinutesBetweenWrites = 45\n");
        directory.write("bare.txt", "3 100\n5 100\n");
        directory.write("mixed.txt", "1000:P:1:2:1\n3 1000\n5 1001\n");
        ProgramProcess::Finished result = run(directory, c.arguments, "");
        EXPECT_EQ(result.status, 1) << c.message << "\n" << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        EXPECT_FALSE(directory.exists("out.txt")) << c.message;
        EXPECT_TRUE(contains(directory.read("Cribler.ini"), "TrayIcon = 1\nWorkerThreadPriorityLowest = 1\n"))
            << c.message;
        EXPECT_TRUE(contains(directory.read("Cribler.ini"), "MinutesBetweenWrites = 45\n")) << c.message;
    }
}

// A range beyond the bitmap is sieved in parts into CRIBTEMP.TMP.  A Ctrl-C
// in any part leaves the parts incomplete: no output file may claim the
// range, the temporary file goes, and the console says why.
TEST(ProgramTest, CtrlCWhileTheRangeIsSievedInPartsWritesNoFile) {
    // -ob=0.001 holds 8,388 k's: the parts start at k = 1, 8390 and 16779.
    const char* const parts[] = {"Sieving from k = 1 ", "Sieving from k = 8390 ",
                                 "Sieving from k = 16779 "};
    for (const char* part : parts) {
        ScratchDirectory directory(false);
        ProgramProcess::Session session(directory,
                                        {"-w", "-wp=out.txt", "-t=0", "-base=2", "-n=1000", "-kmin=1",
                                         "-kmax=25000", "-ob=0.001", "-osp=1000000000"},
                                        std::chrono::seconds(60));
        ASSERT_TRUE(session.waitFor(part)) << part;
        session.signal(SIGINT);
        const ProgramProcess::Finished& result = session.finish();
        EXPECT_EQ(result.status, 1) << part << "\n" << result.output;
        EXPECT_TRUE(contains(result.output, "The new sieve was stopped before all its parts were sieved - "
                                            "no output file was written.\n"))
            << result.output;
        EXPECT_FALSE(contains(result.output, "Output file 'out.txt' generated")) << part;
        EXPECT_FALSE(directory.exists("out.txt")) << part;
        EXPECT_FALSE(directory.exists("CRIBTEMP.TMP")) << part;
    }
}

// Two sieves split into parts in one directory at the same time each have
// their own parts file, and neither is left behind.
TEST(ProgramTest, SplitSievesInOneDirectoryKeepTheirPartsApart) {
    ScratchDirectory directory(false);
    auto arguments = [](const char* output) {
        return std::vector<std::string>{"-w", std::string("-wp=") + output, "-t=0", "-base=2", "-n=1000",
                                        "-kmin=1", "-kmax=25000", "-ob=0.001", "-osp=2000000"};
    };
    ProgramProcess::Session first(directory, arguments("one.txt"), std::chrono::seconds(120));
    ProgramProcess::Session second(directory, arguments("two.txt"), std::chrono::seconds(120));
    const ProgramProcess::Finished& one = first.finish();
    const ProgramProcess::Finished& two = second.finish();
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_EQ(two.status, 0) << two.output;
    const std::string file = directory.read("one.txt");
    // Sieved up to the first prime of 2000000 or more, 2000003.
    EXPECT_EQ(std::atoll(file.c_str()), 2000002);
    EXPECT_GT(file.size(), 1000u);
    EXPECT_EQ(directory.read("two.txt"), file);
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        EXPECT_EQ(entry.path().filename().string().find("CRIBTEMP"), std::string::npos) << entry.path();
}

// A parts file whose run is gone is named at the start; the file of a run
// still going (this test's own process number) is not.
TEST(ProgramTest, LeftoverPartsFilesAreNamedAtTheStart) {
    ScratchDirectory directory(false);
    const std::string mine = "CRIBTEMP." + std::to_string(getpid()) + ".TMP";
    for (const std::string& name : {std::string("CRIBTEMP.TMP"), std::string("CRIBTEMP.4194305.TMP"), mine})
        directory.write(name, "1000:P:1:2:1\n3 1000\n");
    const ProgramProcess::Finished result = run(directory, {}, "5\n");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string told =
        " was left by a sieve that was stopped while it sieved a range in parts, or that could not read back the "
        "whole range it had sieved; unless a sieve named it for you to split up, it can be deleted.\n";
    EXPECT_TRUE(contains(result.output, "The file CRIBTEMP.TMP" + told)) << result.output;
    EXPECT_TRUE(contains(result.output, "The file CRIBTEMP.4194305.TMP" + told)) << result.output;
    EXPECT_FALSE(contains(result.output, mine)) << result.output;
}

// A save that the file size limit stops is retried until a second break
// (Ctrl-C, or SIGTERM) gives it up: status 1, the file as it was before.
TEST(ProgramTest, ASecondBreakLeavesASaveThatCannotBeWritten) {
    for (int signal : {SIGINT, SIGTERM}) {
        ScratchDirectory directory(false);
        ProgramProcess::Finished made = run(
            directory, {"-w", "-wp=a.txt", "-t=16", "-base=2", "-k=3", "-nmin=1", "-nmax=300000", "-osp=1000"}, "",
            std::chrono::seconds(60));
        ASSERT_EQ(made.status, 0) << made.output;
        const std::string before = directory.read("a.txt");
        ASSERT_GT(before.size(), 200000u);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{100000, 100000};
            if (chdir(directory.path().c_str()) != 0 || !freopen("shown.txt", "w", stdout) ||
                !freopen("/dev/null", "r", stdin) || setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
            std::signal(SIGXFSZ, SIG_IGN);
            execl(CCRIBLER_PATH, CCRIBLER_PATH, "-c", "-ci=a.txt", "-cp=a.txt", "-osp=3000",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the save was never left";
            }
            if (contains(directory.read("shown.txt"), "Cannot write the file a.txt")) kill(child, signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string shown = directory.read("shown.txt");
        EXPECT_TRUE(contains(shown, "Writing a.txt was given up - the file on disk is as it was before. Program "
                                    "terminated.\n"))
            << shown;
        EXPECT_EQ(directory.read("a.txt"), before);
        EXPECT_FALSE(directory.exists("a.txt.saving"));
    }
}

// Limits too large for their arithmetic: hours beyond the clock are no limit,
// and a p target beyond 2^62 - 1 is lowered to it, with a message.  k.2^10+1
// for k up to 1000 is cut at its root, 1022, whatever the limits.
TEST(ProgramTest, HugeLimitsDoNotEndTheRunEarly) {
    struct Case {
        const char* option;
        const char* message;  // shown exactly once, or nothing when empty
    };
    const Case cases[] = {
        {"-osf=99999999999999999999", ""},
        {"-osf=2562047788015216", ""},
        {"-osf=9223372036854775807", ""},
        {"-osp=99999999999999999999",
         "The prime limit is lowered to 4611686018427387903, the largest limit this program sieves "
         "to exactly.\n"},
        {"-osp=4611686018427387904",
         "The prime limit is lowered to 4611686018427387903, the largest limit this program sieves "
         "to exactly.\n"},
    };
    // The fixed-k driver checks the same limits: 3.2^n+1 for n from 20 to 40 is
    // cut at its root, 1816197.
    struct Family {
        std::vector<std::string> values;
        long long root;
    };
    const Family families[] = {
        {{"-t=0", "-base=2", "-n=10", "-kmin=1", "-kmax=1000"}, 1022},
        {{"-t=16", "-base=2", "-k=3", "-nmin=20", "-nmax=40"}, 1816197},
    };
    for (const Family& family : families)
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        std::vector<std::string> arguments = {"-w", "-wp=out.txt"};
        arguments.insert(arguments.end(), family.values.begin(), family.values.end());
        arguments.push_back(c.option);
        ProgramProcess::Finished result = run(directory, arguments, "");
        EXPECT_EQ(result.status, 0) << c.option << "\n" << result.output;
        EXPECT_TRUE(contains(result.output, "Sieve terminated : All remaining values yield prime numbers !!"))
            << c.option << "\n" << result.output;
        const std::string file = directory.read("out.txt");
        EXPECT_GE(std::atoll(file.c_str()), family.root) << c.option << "\n" << file.substr(0, 40);
        if (*c.message != '\0') {
            const auto first = result.output.find(c.message);
            EXPECT_NE(first, std::string::npos) << result.output;
            EXPECT_EQ(result.output.find(c.message, first + 1), std::string::npos) << c.option;
        } else {
            EXPECT_FALSE(contains(result.output, "The prime limit is lowered")) << c.option;
        }
    }
}

// The console's last "Sieved up to" is the header's value (every prime up
// to it applied), for both engines; continuing a file prints no bare numbers.
TEST(ProgramTest, TheConsoleSaysWhatTheHeaderSays) {
    const std::vector<std::vector<std::string>> families = {
        {"-t=0", "-base=2", "-n=1000", "-kmin=1", "-kmax=1000"},
        {"-t=16", "-base=2", "-k=3", "-nmin=1", "-nmax=20000"},
    };
    for (const std::vector<std::string>& family : families) {
        ScratchDirectory directory(false);
        std::vector<std::string> arguments = {"-w", "-wp=out.txt", "-osp=1000000"};
        arguments.insert(arguments.end(), family.begin(), family.end());
        ProgramProcess::Finished made = run(directory, arguments, "", std::chrono::seconds(60));
        ASSERT_EQ(made.status, 0) << made.output;
        const std::size_t last = made.output.rfind("Sieved up to ");
        ASSERT_NE(last, std::string::npos) << made.output;
        // The first prime of 1000000 or more is 1000003.
        EXPECT_EQ(std::atoll(made.output.c_str() + last + 13), 1000002) << family[0];
        EXPECT_EQ(std::atoll(directory.read("out.txt").c_str()), 1000002) << family[0];
        ProgramProcess::Finished again =
            run(directory, {"-c", "-ci=out.txt", "-cp=out.txt", "-osp=2000000"}, "", std::chrono::seconds(60));
        EXPECT_EQ(again.status, 0) << again.output;
        std::istringstream lines(again.output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                << family[0] << ": a bare number " << line;
    }
}

// With a target the progress line also says how far the run is, for a fixed-n
// and a fixed-k run alike; without one it stays as it was.
TEST(ProgramTest, ProgressLineShowsTheShareOfARunWithATarget) {
    const std::vector<std::string> fixedN = {"-w", "-wp=out.txt", "-t=0", "-base=2", "-n=1000", "-kmin=1",
                                             "-kmax=1000", "-own"};
    const std::vector<std::string> fixedK = {"-w", "-wp=out.txt", "-t=16", "-base=2", "-k=3", "-nmin=1000",
                                             "-nmax=3000", "-own"};
    struct Case {
        const std::vector<std::string>* sieve;
        const char* option;
        bool shown;
    };
    const Case cases[] = {
        {&fixedN, "-osp=200000000", true},
        {&fixedN, "-osu=990", false},
        {&fixedK, "-osp=200000000", true},
    };
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        std::vector<std::string> arguments = *c.sieve;
        arguments.push_back(c.option);
        ProgramProcess::Finished result = run(directory, arguments, "", std::chrono::seconds(60));
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(contains(result.output, "Sieved up to ")) << c.option;
        EXPECT_EQ(contains(result.output, "% of the run"), c.shown) << c.option << "\n" << result.output;
        // The last line of a run that reached its target.
        if (c.shown) {
            EXPECT_TRUE(contains(result.output, "(200.0 million) - 100.0% of the run, about 0:00:00 left\r"))
                << result.output;
            EXPECT_EQ(std::atoll(directory.read("out.txt").c_str()), 200000032) << arguments[2];
        }
    }
}

// -oa remembers the output file in Cribler.ini; the next start continues it,
// whatever characters its name holds.
TEST(ProgramTest, RememberedFileIsContinuedAtTheNextStart) {
    for (const char* name : {"work.txt", "1000_work.txt", "runs/k-3_b.txt", "my work.txt"}) {
        ScratchDirectory directory(false);
        std::filesystem::create_directory(directory.path() / "runs");
        ProgramProcess::Finished first = run(directory,
                                             {"-w", std::string("-wp=") + name, "-t=0", "-base=2", "-n=1000",
                                              "-kmin=1", "-kmax=1000", "-osp=2000", "-oa", "-own"},
                                             "");
        ASSERT_EQ(first.status, 0) << first.output;
        ProgramProcess::Finished again = run(directory, {"-osp=5000", "-own"}, "");
        EXPECT_EQ(again.status, 0) << name << "\n" << again.output;
        EXPECT_FALSE(contains(again.output, "The sieve could not continue sieving the previous file!")) << name;
        EXPECT_TRUE(contains(again.output, std::string("Input file name = ") + name + "\n")) << again.output;
        // Continued up to the first prime of 5000 or more, 5003.
        EXPECT_EQ(std::atoll(directory.read(name).c_str()), 5002) << name;
    }
}

// Values whose number is not an odd number above 1 are no candidates: n = 0
// where k +- 1 or 1 + k is even, and the n where b^n - k is not above 1.  An
// n = 0 whose number is odd stays (4.3^0+1 = 5).
TEST(ProgramTest, NumbersNotAboveOneAreNoCandidates) {
    struct Case {
        std::vector<std::string> family;
        const char* firstLine;
    };
    const Case cases[] = {
        {{"-t=16", "-base=2", "-k=3"}, "3 1\n"},   // 4 even; 7
        {{"-t=17", "-base=2", "-k=3"}, "3 1\n"},   // 2 even; 5
        {{"-t=19", "-base=2", "-k=3"}, "3 1\n"},   // 4 even; 5
        {{"-t=20", "-base=2", "-k=3"}, "3 3\n"},   // -2, -1, 1; 5
        {{"-t=16", "-base=3", "-k=4"}, "4 0\n"},   // 5
    };
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        std::vector<std::string> arguments = {"-w", "-wp=out.txt", "-nmin=0", "-nmax=20", "-osp=1000"};
        arguments.insert(arguments.end(), c.family.begin(), c.family.end());
        ProgramProcess::Finished result = run(directory, arguments, "", std::chrono::seconds(60));
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string file = directory.read("out.txt");
        const std::size_t lineStart = file.find('\n') + 1;
        EXPECT_EQ(file.substr(lineStart, file.find('\n', lineStart) + 1 - lineStart), c.firstLine)
            << c.family[0] << " " << c.family[2] << "\n" << file;
    }
}

// With two save files, an existing output file's contents from before the
// run are kept as NAME~ through every save of the run, whether the run
// continues another file into it or the file itself.
TEST(ProgramTest, BackupOfTheOutputFileOutlivesTheRun) {
    struct Case {
        const char* output;
        const char* backup;  // what NAME~ holds after the run: "a" for a.txt as it was
    };
    const Case cases[] = {{"b.txt", "precious\n"}, {"a.txt", "a"}};
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        ProgramProcess::Finished made = run(
            directory, {"-w", "-wp=a.txt", "-t=16", "-base=2", "-k=3", "-nmin=1", "-nmax=2000", "-osp=10000"}, "");
        ASSERT_EQ(made.status, 0) << made.output;
        const std::string before = directory.read("a.txt");
        directory.write("b.txt", "precious\n");
        ProgramProcess::Finished result =
            run(directory, {"-c", "-ci=a.txt", std::string("-cp=") + c.output, "-osp=100000", "-ou"}, "");
        EXPECT_EQ(result.status, 0) << result.output;
        const std::string expected = std::string(c.backup) == "a" ? before : c.backup;
        EXPECT_EQ(directory.read(std::string(c.output) + "~"), expected) << c.output;
        // Continued up to the first prime of 100000 or more, 100003.
        EXPECT_EQ(std::atoll(directory.read(c.output).c_str()), 100002) << c.output;
    }
}

// A sieve at the largest values it takes writes a file that it reads back
// and continues; a value beyond them is refused with its limit, not cut down
// to one that fits.
TEST(ProgramTest, FilesAtTheLargestValuesAreContinued) {
    const std::vector<std::vector<std::string>> families = {
        {"-t=16", "-base=2", "-k=2147483645", "-nmin=2147483000", "-nmax=2147483646"},
        {"-t=20", "-base=2", "-k=2147483645", "-nmin=2147483000", "-nmax=2147483646"},
        {"-t=10", "-base=2", "-n=2147483645", "-kmin=1", "-kmax=100000"},
        {"-t=8", "-base=2", "-n=2147483646", "-kmin=1", "-kmax=100000"},
    };
    for (const std::vector<std::string>& family : families) {
        ScratchDirectory directory(false);
        std::vector<std::string> arguments = {"-w", "-wp=out.txt", "-osp=1000"};
        arguments.insert(arguments.end(), family.begin(), family.end());
        ProgramProcess::Finished first = run(directory, arguments, "", std::chrono::seconds(60));
        ASSERT_EQ(first.status, 0) << family[0] << "\n" << first.output;
        ProgramProcess::Finished again =
            run(directory, {"-c", "-ci=out.txt", "-cp=out.txt", "-osp=3000"}, "", std::chrono::seconds(60));
        EXPECT_EQ(again.status, 0) << family[0] << "\n" << again.output;
        // Continued up to the first prime of 3000 or more, 3001.
        EXPECT_EQ(std::atoll(directory.read("out.txt").c_str()), 3000) << family[0];
    }
}

TEST(ProgramTest, EndingsWithStatusOneLeaveTheConfigurationFileAlone) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"-w", "-wp=o", "-t=0", "-base=2", "-n=1000", "-kmin=100", "-kmax=50"},
         "High limit must be >= Low limit !"},
        {{"-w", "-wp=o", "-t=19", "-base=3", "-k=5", "-nmin=1", "-nmax=50"},
         "k ought to be even for that fixed k sieve."},
        {{"-w", "-wp=o", "-t=19", "-base=2", "-k=3*5", "-nmin=1", "-nmax=50"},
         "This ought to be a k.2^n fixed k sieve..."},
        {{"-w", "-wp=o", "-u", "-t=0", "-n=2", "-base=2", "-kmin=1", "-kmax=50"}, "Invalid number.\n"},
        {{"-w", "-wp=o", "-t=16", "-base=2", "-k=3000000001", "-nmin=1", "-nmax=100", "-osp=10000"},
         "k = 3000000001 is too large : the largest k this sieve takes is 2147483646.\n"},
        {{"-w", "-wp=o", "-t=0", "-base=2", "-n=2147483649", "-kmin=1", "-kmax=100", "-osp=10000"},
         "n = 2147483649 is too large : the largest n this sieve takes is 2147483646.\n"},
        {{"-w", "-wp=o", "-t=16", "-base=2", "-k=3", "-nmin=4294967297", "-nmax=4294967400"},
         "n = 4294967297 is too large : the largest n this sieve takes is 2147483646.\n"},
        {{"-w", "-wp=o", "-t=16", "-base=2", "-k=*3", "-nmin=1", "-nmax=100"},
         "The factor '' of k must lie between 1 and 9223372036854775807.\n"},
        {{"-w", "-wp=o", "-t=16", "-base=2", "-k=0", "-nmin=1", "-nmax=100"}, "k must be at least 1.\n"},
        {{}, "End of input"},  // the main menu, with nothing to read
    };
    for (const Case& c : cases) {
        ScratchDirectory directory(false);
        directory.write("Cribler.ini", "MinutesBetweenWrites = 45\n");
        ProgramProcess::Finished result = run(directory, c.arguments, "");
        EXPECT_EQ(result.status, 1) << c.message << "\n" << result.output;
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        EXPECT_EQ(directory.read("Cribler.ini"), "MinutesBetweenWrites = 45\n");
    }
}
// A run without a stop criterion goes on until Ctrl-C; the tester is then not
// called.  The interrupt is sent again every 100 ms until the program ends, since
// one that arrives before the run begins has nothing to stop.
TEST(ProgramTest, CtrlCBeforeTheStopCriterionEndsAnUnattendedRunWithoutTheTester) {
    ScratchDirectory directory(false);
    directory.write("kvex", "#!/bin/sh\ntouch launched\n");
    std::filesystem::permissions(directory.path() / "kvex", std::filesystem::perms::owner_all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(directory.path().c_str()) != 0 || !freopen("shown.txt", "w", stdout) ||
            !freopen("/dev/null", "r", stdin))
            _exit(127);
        execl(CCRIBLER_PATH, CCRIBLER_PATH, "-w", "-wp=out.txt", "-t=0", "-base=2", "-n=1000",
              "-kmin=1", "-kmax=100000", "-osg=-n", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the run did not stop";
        }
        if (contains(directory.read("shown.txt"), "Type : ")) kill(child, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string shown = directory.read("shown.txt");
    EXPECT_TRUE(contains(shown, "The sieving was stopped before the Stop Criterion was reached, "
                                "Program terminated.\n"))
        << shown;
    EXPECT_FALSE(directory.exists("launched"));
    EXPECT_TRUE(directory.exists("Cribler.ini"));
}
}  // namespace
