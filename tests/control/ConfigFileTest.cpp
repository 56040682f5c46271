// Cribler.ini: how each line is matched and applied, what a save writes, and
// that a save read back gives the same settings.
#include <gtest/gtest.h>

#include <functional>

#include "ScratchDirectory.h"
#include "control/ConfigFile.h"

namespace {
// Builds a scratch directory, writes the text there as Cribler.ini and loads it over default
// options, so a setting the text does not touch comes back with its default. ConfigFile::load is
// given no path, so the directory has to exist before the call and stay alive until it returns.
// The settings are returned by value and outlive the directory.
ProgramOptions loadFrom(const std::string& contents) {
    ScratchDirectory directory(true);
    directory.write("Cribler.ini", contents);
    ProgramOptions settings;
    ConfigFile::load(settings);
    return settings;
}

// One row of a table: the file text, a check on the settings loaded from it, and the words printed
// when the check fails. The three tables below share this type, so a new rule usually needs a row
// and no new test body.
struct LoadCase {
    const char* contents;
    // The rows pass generic lambdas; auto& becomes a const reference here, so a check can read the
    // settings but not change them.
    std::function<bool(const ProgramOptions&)> holds;
    const char* what;
};

// Rows about ignored lines expect the default: 30 minutes, 1 thread, a bitmap of 400000000.
// Iterations are turned into minutes, 5 * 3 = 15, and share one field with the minutes, which is
// why the order of the two keys decides the result. The 20-digit number ends at 2147483647, the
// largest signed 32-bit value, instead of wrapping.
const LoadCase loadCases[] = {
    {"MinutesBetweenWrites = 5\n", [](auto& s) { return s.MinutesBetweenWrites == 10; }, "floor of 10 minutes"},
    {"MinutesBetweenWrites = 45\n", [](auto& s) { return s.MinutesBetweenWrites == 45; }, "minutes taken"},
    {"MinutesBetweenWrites=45\n", [](auto& s) { return s.MinutesBetweenWrites == 45; }, "no blanks around ="},
    {"IterationsBetweenWrites = 5\n", [](auto& s) { return s.MinutesBetweenWrites == 15; }, "iterations are 3 minutes"},
    {"IterationsBetweenWrites = 5\nMinutesBetweenWrites = 40\n", [](auto& s) { return s.MinutesBetweenWrites == 40; },
     "later line wins (minutes)"},
    {"MinutesBetweenWrites = 40\nIterationsBetweenWrites = 5\n", [](auto& s) { return s.MinutesBetweenWrites == 15; },
     "later line wins (iterations)"},
    {"MinutesBetweenWrites = 40\nMinutesBetweenWrites = 50\n", [](auto& s) { return s.MinutesBetweenWrites == 50; },
     "later of the same key wins"},
    {"KQTEST = 0\n", [](auto& s) { return s.KQTEST; }, "KQTEST switched on by any value"},
    {"KQTEST =\n", [](auto& s) { return !s.KQTEST; }, "a line without a value has no effect"},
    {"InputFileName = work.txt\n", [](auto& s) { return s.iniInputFileName == "work.txt"; }, "file name in full"},
    {"TwoSaveFiles = 1\n", [](auto& s) { return s.TwoSaveFiles && s.twoSaveFilesSeen; }, "two save files on"},
    {"TwoSaveFiles = 2\n", [](auto& s) { return !s.TwoSaveFiles && s.twoSaveFilesSeen; }, "only 1 is on, line seen"},
    {"DSM_AlwaysSave = 1\nDSM_TwoSaveFiles = 1\nDSM_LogDeleted = 1\nHidden = 1\n",
     [](auto& s) { return s.DSM_AlwaysSave && s.DSM_TwoSaveFiles && s.DSM_LogDeleted && s.Hidden; }, "flags on"},
    {"WorkerThreadPriorityLowest = 0\n", [](auto& s) { return !s.WorkerThreadPriorityLowest; }, "normal priority"},
    {"WorkerThreadPriorityLowest = 7\n", [](auto& s) { return s.WorkerThreadPriorityLowest; }, "nonzero is lowest"},
    {"BitmapThreshold = 838860800\n", [](auto& s) { return s.BitmapThreshold == 838860800; }, "threshold taken"},
    {"Threads = 2\n", [](auto& s) { return s.Threads == 2; }, "threads taken"},
    {"Threads = 0\n", [](auto& s) { return s.Threads == 0; }, "every processor"},
    {"Threads = 1000\n", [](auto& s) { return s.Threads == 64; }, "threads held at 64"},
    {"Threads = x\n", [](auto& s) { return s.Threads == 1; }, "threads without digits: left"},
    {"BitmapThreshold = -5\n", [](auto& s) { return s.BitmapThreshold == 400000000; }, "a signed value matches nothing"},
    {"MinutesBetweenWrites = 99999999999999999999\n",
     [](auto& s) { return s.MinutesBetweenWrites == 2147483647u; }, "too many digits held at the largest"},
    {"minutesbetweenwrites = 45\n", [](auto& s) { return s.MinutesBetweenWrites == 30; }, "keys match case"},
    {" MinutesBetweenWrites = 45\n", [](auto& s) { return s.MinutesBetweenWrites == 30; }, "leading blank: no key"},
    {"MinutesBetweenWrites = 45\r\n", [](auto& s) { return s.MinutesBetweenWrites == 45; }, "CR line ends"},
    {"Unknown = 1\nTrayIcon = 0\nPriority = Low\n", [](auto& s) { return s.WorkerThreadPriorityLowest; },
     "other keys ignored"},
};

// EXPECT_TRUE does not stop the loop, so one run reports every failing row by its description.
// Each row gets its own directory and options from loadFrom, so no setting leaks from one row into
// the next.
TEST(ConfigFileLoad, AppliesEachLine) {
    for (const LoadCase& c : loadCases) EXPECT_TRUE(c.holds(loadFrom(c.contents))) << c.what;
}

// Every name the program itself writes comes back whole, so -oa continues it.
const LoadCase fileNameCases[] = {
    {"InputFileName = my_work.txt\n", [](auto& s) { return s.iniInputFileName == "my_work.txt"; }, "'_'"},
    {"InputFileName = 1000_out.txt\n", [](auto& s) { return s.iniInputFileName == "1000_out.txt"; },
     "auto-increment name"},
    {"InputFileName = sub/dir-2/k 5.txt\n",
     [](auto& s) { return s.iniInputFileName == "sub/dir-2/k 5.txt"; }, "'/', '-' and a blank inside"},
    {"InputFileName =   work.txt  \t\r\n", [](auto& s) { return s.iniInputFileName == "work.txt"; },
     "blanks around the name dropped"},
    {"InputFileName=c:\\work.txt\n", [](auto& s) { return s.iniInputFileName == "c:\\work.txt"; },
     "':' and '\\'"},
    {"InputFileName = work.txt\n", [](auto& s) { return s.iniInputFileName == "work.txt"; },
     "as earlier versions wrote it"},
    {"InputFileName =   \n", [](auto& s) { return s.iniInputFileName.empty(); }, "blanks alone: no value"},
};

// Only the blanks at the two ends go, along with the tab and the CR; the blank inside "k 5.txt"
// stays. A value made of blanks alone leaves the name empty, just as a line without a value has no
// effect.
TEST(ConfigFileLoad, InputFileNameIsTheWholeValue) {
    for (const LoadCase& c : fileNameCases) EXPECT_TRUE(c.holds(loadFrom(c.contents))) << c.what;
}

// The numbers get the bounds of their options: the bitmap as for -ob, the
// minutes between saves never below 10.
const LoadCase boundCases[] = {
    {"BitmapThreshold = 0\n", [](auto& s) { return s.BitmapThreshold == 400000000; }, "0"},
    {"BitmapThreshold = junk\n", [](auto& s) { return s.BitmapThreshold == 400000000; }, "unreadable"},
    {"BitmapThreshold = 99999999999999999999999\n", [](auto& s) { return s.BitmapThreshold == 400000000; },
     "too many digits"},
    {"BitmapThreshold = 4068474881\n", [](auto& s) { return s.BitmapThreshold == 400000000; },
     "one bit beyond 485 MB"},
    {"BitmapThreshold = 4068474880\n", [](auto& s) { return s.BitmapThreshold == 4068474880; }, "485 MB"},
    {"BitmapThreshold = 1\n", [](auto& s) { return s.BitmapThreshold == 1; }, "one bit"},
    {"IterationsBetweenWrites = 0\n", [](auto& s) { return s.MinutesBetweenWrites == 10; }, "0 iterations"},
    {"IterationsBetweenWrites = 3\n", [](auto& s) { return s.MinutesBetweenWrites == 10; }, "9 minutes"},
    {"IterationsBetweenWrites = 4\n", [](auto& s) { return s.MinutesBetweenWrites == 12; }, "12 minutes"},
    {"IterationsBetweenWrites = 2000000000\n", [](auto& s) { return s.MinutesBetweenWrites == 2147483647u; },
     "no wrap-around"},
    {"MinutesBetweenWrites = 0\n", [](auto& s) { return s.MinutesBetweenWrites == 10; }, "0 minutes"},
};

// The two settings treat a bad number differently. A bitmap outside 1 to 4068474880 (485 * 1024 *
// 1024 * 8 bits) is dropped and the default 400000000 stays, while minutes are moved to the
// nearest bound: 3 iterations give 9 and become 10, 4 give 12 and stay. 2000000000 iterations
// would be 6000000000 minutes, more than 32 bits hold, so the result is held at 2147483647.
TEST(ConfigFileLoad, NumbersKeepTheBoundsOfTheirOptions) {
    for (const LoadCase& c : boundCases) EXPECT_TRUE(c.holds(loadFrom(c.contents))) << c.what;
}

TEST(ConfigFileLoad, LongLinesAreReadInPieces) {
    // A line is read 1023 characters at a time; the rest of a long line is a
    // line of its own, without a key, and has no effect.
    const std::string name(3000, 'a');
    // The first line has 16 + 3000 = 3016 characters and is read as pieces of 1023, 1023 and 970.
    // The last two hold nothing but 'a', so they match no key.
    const ProgramOptions settings = loadFrom("InputFileName = " + name + "\nMinutesBetweenWrites = 45\n");
    // "InputFileName = " takes 16 characters of the first piece, which leaves 1023 - 16 = 1007 for
    // the name.
    EXPECT_EQ(settings.iniInputFileName, name.substr(0, 1023 - 16));
    // Shows that reading is back in step at the next real line after the pieces.
    EXPECT_EQ(settings.MinutesBetweenWrites, 45u);
}

TEST(ConfigFileLoad, MissingFileKeepsDefaults) {
    ScratchDirectory directory(true);
    ProgramOptions settings;
    // 17 differs from the default of 30, so a load that reset the options when there is no file
    // would show up here.
    settings.MinutesBetweenWrites = 17;
    ConfigFile::load(settings);
    EXPECT_EQ(settings.MinutesBetweenWrites, 17u);
    // Loading must not create the file as a side effect.
    EXPECT_FALSE(directory.exists("Cribler.ini"));
}

// Compares the whole text, so the order, the spacing and the set of lines are all fixed; a new
// setting in the save has to be added here too. InputFileName, KQTEST and Hidden do not appear,
// because they are written only when they are in use.
TEST(ConfigFileSave, WritesDefaultsInOrder) {
    ScratchDirectory directory(true);
    ConfigFile::save(ProgramOptions{});
    EXPECT_EQ(directory.read("Cribler.ini"),
              "TrayIcon = 1\n"
              "WorkerThreadPriorityLowest = 1\n"
              "Priority = Normal\n"
              "BitmapThreshold = 400000000\n"
              "MinutesBetweenWrites = 30\n"
              "DSM_TwoSaveFiles = 0\n"
              "DSM_AlwaysSave = 0\n"
              "TwoSaveFiles = 0\n"
              "DSM_LogDeleted = 0\n"
              "Threads = 1\n");
}

TEST(ConfigFileSave, OptionalLinesAndRoundTrip) {
    ScratchDirectory directory(true);
    // Both lines are changed by the load: KQTEST is switched on despite its 0, and 5 minutes
    // become 10. The save below therefore writes "KQTEST = 1" and "MinutesBetweenWrites = 10", the
    // settings in force and not the text that was read.
    directory.write("Cribler.ini", "KQTEST = 0\nMinutesBetweenWrites = 5\n");
    ProgramOptions settings;
    ConfigFile::load(settings);
    settings.WorkerThreadPriorityLowest = false;
    // Larger than a signed 32-bit number can hold but below the bound of 4068474880, so it must
    // pass through both the save and the load unchanged.
    settings.BitmapThreshold = 3000000000;
    settings.TwoSaveFiles = true;
    settings.DSM_AlwaysSave = true;
    settings.Hidden = true;
    // With this flag and a name in outputFile, the save adds the InputFileName line. The name
    // changes fields on the way: it is written from outputFile and read back into
    // iniInputFileName.
    settings.autoContinue = true;
    settings.outputFile = "run/1000_next-a.txt";
    settings.Threads = 3;
    ConfigFile::save(settings);
    EXPECT_EQ(directory.read("Cribler.ini"),
              "TrayIcon = 1\n"
              "WorkerThreadPriorityLowest = 0\n"
              "Priority = Normal\n"
              "BitmapThreshold = 3000000000\n"
              "MinutesBetweenWrites = 10\n"
              "DSM_TwoSaveFiles = 0\n"
              "DSM_AlwaysSave = 1\n"
              "TwoSaveFiles = 1\n"
              "DSM_LogDeleted = 0\n"
              "Threads = 3\n"
              "InputFileName = run/1000_next-a.txt\n"
              "KQTEST = 1\n"
              "Hidden = 1\n");

    // Starts from fresh defaults, so values that differ from them can only have come from the
    // saved file.
    ProgramOptions again;
    ConfigFile::load(again);
    EXPECT_FALSE(again.WorkerThreadPriorityLowest);
    EXPECT_EQ(again.BitmapThreshold, 3000000000);
    EXPECT_EQ(again.MinutesBetweenWrites, 10u);
    EXPECT_EQ(again.Threads, 3u);
    EXPECT_TRUE(again.TwoSaveFiles && again.twoSaveFilesSeen && again.DSM_AlwaysSave);
    EXPECT_FALSE(again.DSM_TwoSaveFiles || again.DSM_LogDeleted);
    EXPECT_EQ(again.iniInputFileName, "run/1000_next-a.txt");
    EXPECT_TRUE(again.KQTEST && again.Hidden);
}

// The line needs both the flag and a name. The first save has a name without autoContinue, the
// second has autoContinue without a name, and neither may write it.
TEST(ConfigFileSave, NoInputFileNameWithoutAutoContinueOrName) {
    ScratchDirectory directory(true);
    ProgramOptions settings;
    settings.outputFile = "out.txt";
    ConfigFile::save(settings);
    EXPECT_EQ(directory.read("Cribler.ini").find("InputFileName"), std::string::npos);
    settings.outputFile.clear();
    settings.autoContinue = true;
    ConfigFile::save(settings);
    EXPECT_EQ(directory.read("Cribler.ini").find("InputFileName"), std::string::npos);
}
}  // namespace
