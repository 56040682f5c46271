// Each item writes ProgramOptions directly.  The settings kept in Cribler.ini
// (priority, bitmap size, two save files, the "don't show again" flags, the
// continue-the-last-file flag) outlive the run through the configuration file;
// the stop criterion, auto-increment, tester launch and removal log are cleared
// by the main loop's next reset.
#include "control/OptionsMenu.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/Console.h"
#include "control/StopValues.h"
#include "control/TesterLaunch.h"
#include "core/ProgramOptions.h"

namespace OptionsMenu {
namespace {
// The index that Console::choose returns is compared with 1, the place of "Lowest" in items, so
// the order of the two names decides what the flag means.
void choosePriority() {
    static const char* const items[] = {"Normal", "Lowest"};
    std::printf("\nChanging the Worker thread priority :\n");
    options.WorkerThreadPriorityLowest = Console::choose(items, 2, 1) == 1;
}

// Blanks at both ends of the text go.
void trim(std::string& text) {
    // std::isspace is undefined for a negative value other than EOF, so the character goes through
    // unsigned char first; where char is signed, a byte such as 0xE9 would otherwise arrive
    // negative.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    // Text made of blanks alone is already empty here, so start stays 0 and the erase removes
    // nothing. For " -n " the first loop leaves " -n", start becomes 1 and "-n" remains.
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    text.erase(0, start);
}

// The tester launch after a stop criterion without auto-increment.
void askTester() {
    std::printf("\nPass the file to KVEX for PRP testing when complete ?");
    options.passToTester = Console::askYesNo('n');
    if (!options.passToTester) return;
    switch (TesterLaunch::find()) {
        case TesterLaunch::Presence::Missing:
            std::printf("I cannot find \"kvex\" in the current directory.\nTo automatically call KVEX, it "
                        "must be in the current directory.");
            break;
        case TesterLaunch::Presence::NotExecutable:
            std::printf("\"kvex\" is not an executable file.\n");
            break;
        case TesterLaunch::Presence::Ready:
            std::printf("Enter additionnal KVEX parameters, e.g. -n for low priority : ");
            options.testerParameters = Console::readLine();
            trim(options.testerParameters);
            return;
    }
    // Reached after Missing or NotExecutable, as Ready returns from inside the switch. The yes
    // given above is withdrawn, and parameters left from an earlier visit to this menu go with it.
    options.passToTester = false;
    options.testerParameters.clear();
}

// What follows a stop criterion: the auto-increment plan, or else the tester.
void askAfterStop() {
    std::printf("\nAutomatically increment n or k when complete ?");
    options.autoIncrement = Console::askYesNo('n');
    if (!options.autoIncrement) {
        askTester();
        return;
    }
    const int32_t step = Console::readInt("\nWhen complete, increment n or k by (1) : ", 1);
    // A step below 1 would leave n or k where it is or move it down, so an answer of 0 or -4
    // becomes 1.
    options.incrementStep = step < 1 ? 1 : step;
    std::printf("\nDo you want to stop when n or k gets a limit ?");
    if (!Console::askYesNo('n')) {
        // Zero stands for no limit: confirmPlan in RunSetup compares the starting value with
        // stopAt only when stopAt is not 0.
        options.stopAt = 0;
        return;
    }
    const int32_t limit = Console::readInt("\nStop when n or k gets to (1) : ", 1);
    // A typed 0 would be taken as no limit although the user has just asked for one, so it is
    // stored as 1.
    options.stopAt = limit == 0 ? 1 : static_cast<uint32_t>(limit);
}

// The criterion is kept as a pair: stopKind tells how stopValue is to be read, as a value of p, a
// count of k's or n's, hours, or tenths of a second. Both must change together, and
// describeStopCriterion in RunSetup has to know each kind. The case numbers are positions in
// items.
void chooseStop() {
    static const char* const items[] = {
        "Sieve until manually stopped",
        "Sieve up to p = (1000)",
        "Sieve until there are (1000) k's or n's remaining",
        "Sieve for (24) hours",
        "Sieve until the rate is (0.1) seconds per k or n",
    };
    std::printf("\nSieve until :\n");
    switch (Console::choose(items, 5, 0)) {
        case 0:
            // A manual sieve has no point of completion for a next run to follow, so this case
            // returns before askAfterStop. It clears autoIncrement because a yes from an earlier
            // visit would otherwise stay in force.
            options.stopKind = StopKind::Manual;
            options.autoIncrement = false;
            return;
        case 1:
            options.stopKind = StopKind::UpToP;
            options.stopValue = StopValues::upToP(Console::readInt64("\nSieve up to p = (1000) ", 1000));
            break;
        case 2:
            options.stopKind = StopKind::Remaining;
            options.stopValue = StopValues::remaining(
                Console::readInt64("\nSieve until there are nnnn k's or n's remaining (1000) : ", 1000));
            break;
        case 3:
            options.stopKind = StopKind::Hours;
            options.stopValue = StopValues::hours(Console::readInt64("\nSieve for nn hours (24) : ", 24));
            break;
        default:
            // Index 4, the rate. The answer is a decimal number of seconds but stopValue is an
            // integer, hence the tenths; describeStopCriterion multiplies by 0.1 to show seconds
            // again.
            options.stopKind = StopKind::Rate;
            options.stopValue = StopValues::rateTenths(
                Console::readDouble("\nSieve until the rate is nn.n seconds per k or n (0.1) : ", 0.1));
            break;
    }
    askAfterStop();
}

// The size is asked in megabytes and stored in bits, one for each k that the bitmap can hold. The
// loop ends only with a size in range, so BitmapThreshold keeps its old value until then.
void chooseBitmapSize() {
    constexpr double bitsPerMegabyte = 8388608.0;
    constexpr double largest = 4068474880.0;  // 485 MB
    for (;;) {
        // One megabyte is 1048576 bytes of 8 bits. The value 47.6837159 gives about 400000000.67,
        // which trunc cuts to 400000000 bits. Truncating before the range test matters: 0.0000001
        // Mb is about 0.84 bits, becomes 0 and is refused.
        const double bits =
            std::trunc(Console::readDouble("\nMax RAM to use for the bitmap, Mb (47.7) : ", 47.6837159) *
                       bitsPerMegabyte);
        // A bitmap of no bit at all would split every range into one part per value.
        if (bits >= 1.0 && bits <= largest) {
            options.BitmapThreshold = static_cast<int64_t>(bits);
            return;
        }
        std::printf("That is not a valid size!\nThe allowable range is above 0 up to 485.0 Mb\n");
    }
}

void chooseThreads() {
    for (;;) {
        const int32_t threads = Console::readInt("\nNumber of threads, 0 for every processor (1) : ", 1);
        // The sign is tested before the cast, which would turn -1 into 4294967295. Zero passes and
        // is stored as 0, not replaced here by a number of processors.
        if (threads >= 0 && static_cast<uint32_t>(threads) <= LargestThreadCount) {
            options.Threads = static_cast<uint32_t>(threads);
            return;
        }
        std::printf("That is not a valid number of threads!\nThe allowable range is 0 to %u\n", LargestThreadCount);
    }
}

void chooseMinutes() {
    for (;;) {
        const int32_t minutes = Console::readInt("\nMinutes between saves (30) : ", 30);
        // The minimum is cast to signed, not the answer to unsigned: as an unsigned number -5
        // would be 4294967291 and pass the test.
        if (minutes >= static_cast<int32_t>(MinimumMinutesBetweenWrites)) {
            options.MinutesBetweenWrites = static_cast<uint32_t>(minutes);
            return;
        }
        std::printf("That is not a valid number of minutes!\nThe least is %u.\n", MinimumMinutesBetweenWrites);
    }
}

// A yes/no setting whose default answer is remembered in DefaultAnswers[slot];
// a yes explains the setting once, until the user asks not to see it again.
bool askRemembered(const char* question, int slot, bool& dontShow, const char* explanation) {
    std::printf("%s", question);
    const bool yes = Console::askYesNo(options.DefaultAnswers[slot]);
    // The new answer is stored for the next time the question is put. Slots 2 and 3 belong to the
    // two callers below; slot 1 holds the default for primorial mode in NewSieveFlow, so a new
    // setting needs a slot of its own.
    options.DefaultAnswers[slot] = yes ? 'y' : 'n';
    if (yes && !dontShow) {
        std::printf("%s", explanation);
        // The explanation ends by asking whether to show it again, so the answer is inverted: a no
        // sets dontShow, a yes leaves it false.
        dontShow = !Console::askYesNo('n');
    }
    return yes;
}
}  // namespace

void run() {
    static const char* const items[] = {
        "Worker thread priority",
        "Automatically continue sieving the last file on startup",
        "Sieve until...",
        "Set max Mb RAM to store values...",
        "Minutes between automatic saves...",
        "Log the numbers removed",
        "Use two save files",
        "Number of threads...",
    };
    // The body comes before the question, so one option is always offered before the user can
    // leave.
    do {
        std::printf("\nWhat option do you want to change ?\n");
        // The cases are positions in items, so moving or inserting a menu line means renumbering
        // them. Index 6, two save files, has no case of its own and is handled by default.
        switch (Console::choose(items, 8, 0)) {
            case 0: choosePriority(); break;
            case 1:
                std::printf("Automatically continue sieving the last file on startup ?");
                options.autoContinue = Console::askYesNo('n');
                break;
            case 2: chooseStop(); break;
            case 3: chooseBitmapSize(); break;
            case 4: chooseMinutes(); break;
            case 5:
                options.logRemoved = askRemembered(
                    "Log the numbers deleted ?", 2, options.DSM_LogDeleted,
                    "The removed k's or n's will be appended to the file CRIBLER.DEL, one per line.\nNote that "
                    "this will only be done once p exceeds 2^32 (~4.3 billion), for the sake of "
                    "performance.\nShow me this again ? ");
                break;
            case 7: chooseThreads(); break;
            default:
                options.TwoSaveFiles = askRemembered(
                    "Use two save files ?", 3, options.DSM_TwoSaveFiles,
                    "Before the output file is written, the previous contents will be saved to a file with "
                    "the same name followed by a tilde\r\n(For example, work.dat would be saved to "
                    "work.dat~).\nShow me this again ? ");
                break;
        }
        std::printf("\nWould you change any more option ?");
    } while (Console::askYesNo('n'));
}
}  // namespace OptionsMenu
