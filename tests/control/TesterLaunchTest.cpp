// The tester launch: the argument list, the replacement of the program by
// ./kvex (watched from a forked child, since it does not come back), and the
// message when there is no tester to launch.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "ConsoleSession.h"
#include "control/TesterLaunch.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

class TesterLaunchTest : public ConsoleSession {};

TEST_F(TesterLaunchTest, ArgumentsAreTheFileThenTheParameterWords) {
    using List = std::vector<std::string>;
    EXPECT_EQ(TesterLaunch::arguments("out.txt", ""), (List{"kvex", "out.txt"}));
    EXPECT_EQ(TesterLaunch::arguments("out.txt", "  -n\t-x\n-y "), (List{"kvex", "out.txt", "-n", "-x", "-y"}));
    // No quoting and no shell: each word is passed as it stands.
    EXPECT_EQ(TesterLaunch::arguments("a b.txt", "'two words';ls"),
              (List{"kvex", "a b.txt", "'two", "words';ls"}));
}

TEST_F(TesterLaunchTest, KvexReplacesTheProgramWithTheArguments) {
    directory().write("kvex", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > args.txt\n");
    ASSERT_EQ(chmod("kvex", 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TesterLaunch::launch("out file.txt", "-n $HOME;x");
        _exit(99);  // only reached when the launch failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(directory().read("args.txt"), "./kvex\nout file.txt\n-n\n$HOME;x\n");
}

TEST_F(TesterLaunchTest, MissingKvexFails) {
    std::string shown = output([] { TesterLaunch::launch("out.txt", "-n"); });
    EXPECT_EQ(shown, "...failed!\n");
}
}  // namespace
