// The program as a process: the help options end it at once with status 0 and
// leave Cribler.ini alone; a plain start shows the two-save-files notice, runs
// the main loop and writes Cribler.ini when the main loop returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "ScratchDirectory.h"
#include "control/ConfigFile.h"

namespace {
using ProgramProcess::Finished;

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
    const Finished finished = ProgramProcess::run(directory, {}, ExitChoice);
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(directory.read("Cribler.ini"), defaultIni());
    // The notice comes before anything the main loop prints.
    EXPECT_EQ(finished.output.rfind(TwoSaveFilesNotice, 0), 0u) << finished.output;
}

TEST(StartupProcess, NoticeOnlyWithoutATwoSaveFilesLine) {
    ScratchDirectory directory(false);
    directory.write("Cribler.ini", "TwoSaveFiles = 0\nMinutesBetweenWrites = 45\n");
    const Finished finished = ProgramProcess::run(directory, {}, ExitChoice);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output.find("There is a new Option"), std::string::npos) << finished.output;
    EXPECT_NE(directory.read("Cribler.ini").find("MinutesBetweenWrites = 45\n"), std::string::npos);
}

TEST(StartupProcess, HelpOptionsEndAtOnceWithoutTouchingTheConfiguration) {
    for (const char* option : {"-h", "-hx", "-?", "-ha", "-ho", "-hc", "-hw"}) {
        ScratchDirectory directory(false);
        const Finished finished = ProgramProcess::run(directory, {option}, "");
        EXPECT_EQ(finished.status, 0) << option;
        EXPECT_FALSE(directory.exists("Cribler.ini")) << option;
        EXPECT_EQ(finished.output.find("There is a new Option"), std::string::npos) << option;
    }
    ScratchDirectory directory(false);
    directory.write("Cribler.ini", "MinutesBetweenWrites = 45\n");
    const Finished finished = ProgramProcess::run(directory, {"-osp=5000", "-h"}, "");
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(directory.read("Cribler.ini"), "MinutesBetweenWrites = 45\n");
    EXPECT_EQ(finished.output.rfind("\nUsage :\n", 0), 0u) << finished.output;
}

TEST(StartupProcess, TypesListHas21NormalAnd18PrimorialLines) {
    ScratchDirectory directory(false);
    const Finished finished = ProgramProcess::run(directory, {"-ht"}, "");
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
    const Finished finished = ProgramProcess::run(directory, {"-x"}, ExitChoice);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output.rfind(" : Invalid option\nUsage :\n", 0), 0u) << finished.output;
    EXPECT_EQ(directory.read("Cribler.ini"), defaultIni());
}
TEST(StartupProcess, BreakAtTheMainMenuIsHarmless) {
    // The break handlers are in place from the start: a Ctrl-C outside a sieve
    // run changes nothing, and the program still ends normally.
    ScratchDirectory directory(false);
    ProgramProcess::Session session(directory, {});
    ASSERT_TRUE(session.waitFor("Please, enter your choice")) << session.finish().output;
    session.signal(SIGINT);
    session.signal(SIGTERM);
    session.type(ExitChoice);
    const Finished& finished = session.finish();
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(directory.read("Cribler.ini"), defaultIni());
}
}  // namespace
