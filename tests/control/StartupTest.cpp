// The program as a process: the help options end it at once with status 0 and
// leave Cribler.ini alone; a plain start shows the two-save-files notice, runs
// the main loop and writes Cribler.ini when the main loop returns.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "control/ConfigFile.h"

namespace {
struct Finished {
    int status = -1;  // exit status, or -1 when killed
    std::string output;
};

// Runs ccribler in directory with the arguments, feeding input to its standard
// input (closed after it), and collects standard output.  A run that takes
// longer than ten seconds is killed.
Finished runProgram(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                    const std::string& input) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
        std::vector<char*> argv = {const_cast<char*>(CCRIBLER_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(CCRIBLER_PATH, argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && ::write(toChild[1], input.data(), input.size()) < 0) {
        // The program may end without reading its input.
    }
    ::close(toChild[1]);

    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    for (;;) {
        pollfd ready = {fromChild[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t got = ::read(fromChild[0], buffer, sizeof buffer);
        if (got <= 0) break;
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fromChild[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

// The answer that leaves the main menu, for a main loop that shows one.
const std::string ExitChoice = "5\n";

// What a save of the default settings writes (its lines are checked on their own
// in ConfigFileTest).
std::string defaultIni() {
    ScratchDirectory directory(true);
    ConfigFile::save(ProgramOptions{});
    return directory.read("Cribler.ini");
}

const char* const TwoSaveFilesNotice =
    "\nThere is a new Option to use two save files.\n"
    "It is highly recommended that you use this option right now.\n";

TEST(StartupProcess, PlainStartWritesTheDefaultConfiguration) {
    ScratchDirectory directory(false);
    const Finished finished = runProgram(directory, {}, ExitChoice);
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(directory.read("Cribler.ini"), defaultIni());
    // The notice comes before anything the main loop prints.
    EXPECT_EQ(finished.output.rfind(TwoSaveFilesNotice, 0), 0u) << finished.output;
}

TEST(StartupProcess, NoticeOnlyWithoutATwoSaveFilesLine) {
    ScratchDirectory directory(false);
    directory.write("Cribler.ini", "TwoSaveFiles = 0\nMinutesBetweenWrites = 45\n");
    const Finished finished = runProgram(directory, {}, ExitChoice);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output.find("There is a new Option"), std::string::npos) << finished.output;
    EXPECT_NE(directory.read("Cribler.ini").find("MinutesBetweenWrites = 45\n"), std::string::npos);
}

TEST(StartupProcess, HelpOptionsEndAtOnceWithoutTouchingTheConfiguration) {
    for (const char* option : {"-h", "-hx", "-?", "-ha", "-ho", "-hc", "-hw"}) {
        ScratchDirectory directory(false);
        const Finished finished = runProgram(directory, {option}, "");
        EXPECT_EQ(finished.status, 0) << option;
        EXPECT_FALSE(directory.exists("Cribler.ini")) << option;
        EXPECT_EQ(finished.output.find("There is a new Option"), std::string::npos) << option;
    }
    ScratchDirectory directory(false);
    directory.write("Cribler.ini", "MinutesBetweenWrites = 45\n");
    const Finished finished = runProgram(directory, {"-osp=5000", "-h"}, "");
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(directory.read("Cribler.ini"), "MinutesBetweenWrites = 45\n");
    EXPECT_EQ(finished.output.rfind("\nUsage :\n", 0), 0u) << finished.output;
}

TEST(StartupProcess, TypesListHas21NormalAnd18PrimorialLines) {
    ScratchDirectory directory(false);
    const Finished finished = runProgram(directory, {"-ht"}, "");
    EXPECT_EQ(finished.status, 0);
    const std::size_t split = finished.output.find("     - If using primorial mode (option -u) :\n");
    ASSERT_NE(split, std::string::npos) << finished.output;
    const auto countTypeLines = [](const std::string& text, int& twoNames) {
        int lines = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            const std::size_t colon = line.find(" : ");
            if (colon == std::string::npos || colon == 0 ||
                line.find_first_not_of("0123456789") != colon)
                continue;
            ++lines;
            if (line.find(" if genzed chains, ") != std::string::npos) {
                const int number = std::stoi(line);
                EXPECT_TRUE(number >= 3 && number <= 7) << line;
                ++twoNames;
            }
        }
        return lines;
    };
    int twoNames = 0;
    EXPECT_EQ(countTypeLines(finished.output.substr(0, split), twoNames), 21);
    EXPECT_EQ(twoNames, 5);
    EXPECT_EQ(countTypeLines(finished.output.substr(split), twoNames), 18);
    EXPECT_EQ(twoNames, 5);
}

TEST(StartupProcess, InvalidOptionStillStartsTheMainLoop) {
    ScratchDirectory directory(false);
    const Finished finished = runProgram(directory, {"-x"}, ExitChoice);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output.rfind(" : Invalid option\nUsage :\n", 0), 0u) << finished.output;
    EXPECT_EQ(directory.read("Cribler.ini"), defaultIni());
}
}  // namespace
