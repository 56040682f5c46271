// The program as a whole, run in a fresh directory with its answers piped in:
// the unattended example, and the endings that must leave Cribler.ini alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(contains(result.output, "25 : Invalid type of sieve.\n")) << result.output;
    EXPECT_FALSE(contains(result.output, "Type : "));
    EXPECT_FALSE(directory.exists("out.txt"));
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
