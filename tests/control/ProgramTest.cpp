// The program as a whole, run in a fresh directory with its answers piped in:
// the unattended example, and the endings that must leave Cribler.ini alone.
#include <gtest/gtest.h>

#include <string>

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
}  // namespace
