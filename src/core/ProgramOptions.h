// The settings that the configuration file, the command line, the menus, the
// services and the main loop share.  One instance for the whole process; the
// command line only stores what the user typed, and the main loop validates
// the texts exactly as it validates console answers, so each value is checked
// in one place.  Written by control: the configuration file reader
// (ConfigFile) and the command line (CommandLine) at start-up, the options
// menu (OptionsMenu), the prompts and flows of the main loop (Console,
// NewSieveFlow, ContinueFlow, RunSetup, OutputFileCheck, MainLoop); and by the
// services, their own texts only (services/ServiceInput, SplitService,
// MergeService, DuplicateService).  The engines, the run layer and the files
// only read it.
#pragma once

#include <cstdint>
#include <string>

enum class StopKind : int32_t {
    Manual = 0,     // until the user stops it or the prime limit is reached
    UpToP = 1,      // stopValue is the last prime to sieve with
    Hours = 2,      // stopValue is hours of sieving
    Rate = 3,       // stopValue is tenths of a second per removed candidate
    Remaining = 4,  // stopValue is the number of candidates left
};

// A service that the command line asked for, run in place of the main loop.
enum class ServiceKind : int32_t { None, Duplicate, Merge, Split };

// Texts typed by the user hold at most this many characters.
inline constexpr std::size_t MaxTextLength = 1024;

// The bitmap of a new sieve: 400,000,000 bits (47.7 MB) unless set, at most
// 485 MB.  A setting of 0, beyond the largest or unreadable means the standard.
inline constexpr int64_t StandardBitmapThreshold = 400000000;
inline constexpr int64_t LargestBitmapThreshold = 4068474880;

// Threads of a run: 0 means every processor the process may run on; more
// than this many are held at it.
inline constexpr uint32_t LargestThreadCount = 64;

// Periodic saves come at least this many minutes apart.
inline constexpr uint32_t MinimumMinutesBetweenWrites = 10;

struct ProgramOptions {
    // Settings kept in Cribler.ini.
    bool WorkerThreadPriorityLowest = true;
    int64_t BitmapThreshold = StandardBitmapThreshold;
    uint32_t MinutesBetweenWrites = 30;
    uint32_t Threads = 1;  // 0: every processor the process may run on
    bool TwoSaveFiles = false;
    bool twoSaveFilesSeen = false;
    bool DSM_TwoSaveFiles = false;
    bool DSM_LogDeleted = false;
    bool DSM_AlwaysSave = false;
    bool KQTEST = false;
    bool Hidden = false;
    std::string iniInputFileName;

    // Per-run choices.
    bool verify = false;
    bool logRemoved = false;
    // Shown in parentheses in the request that follows a failed verification.
    std::string maintainerContact = "see the documentation for the address";
    bool autoContinue = false;
    bool newFile = true;
    std::string inputFile;
    std::string outputFile;
    bool primorialMode = false;
    bool generalisedChains = false;
    bool includeEvenK = false;

    // Sieve values as typed on the command line.
    std::string typeText;
    std::string baseText;
    std::string fixedText;
    std::string minText;
    std::string maxText;
    std::string chainLengthText = "3";

    // Texts of the services, typed or from the command line: the file of
    // Duplicate and Split, the number of copies or machines and the range of p
    // per copy are cleared with the sieve values; Merge's directory stays for
    // the whole process.
    std::string serviceFileText;
    std::string countText;
    std::string rangeText;
    std::string mergeDirectoryText;
    ServiceKind requestedService = ServiceKind::None;

    StopKind stopKind = StopKind::Manual;
    int64_t stopValue = 0;

    bool autoIncrement = false;
    int32_t incrementStep = 1;
    uint32_t stopAt = 0;
    bool passToTester = false;
    std::string testerParameters;

    // Defaults of "Verify results ?", "Using primorial mode ?",
    // "Log the numbers deleted ?" and "Use two save files ?".
    char DefaultAnswers[5] = {'n', 'n', 'n', 'y', '\0'};

    bool Unattended = false;
    bool NextRun = false;
};

inline ProgramOptions options;
