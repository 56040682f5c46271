// A real sieve killed at random moments: a child process sieves k.2^1000+1
// with a save every tenth of a second (MinutesBetweenWrites 0 and a clock
// that counts tenths, both through the test seams) and is killed with
// SIGKILL; the next child continues whatever file the kill left, as a user
// would.  After every kill the sieve file (or, with two save files, the file
// or its "~") must read back whole and hold every value that the finished
// sieve keeps, and every chain of kills must end in exactly the file of an
// uninterrupted run.
//
// CRIBLER_KILL_COUNT sets the number of kills (50 by default) and
// CRIBLER_KILL_SEED their moments; scripts/kill-test.sh runs 1,000.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "fixedn/SieveRunTestHarness.h"
#include "support/ReadIntoParams.h"

namespace {
using namespace SieveRunTestHarness;

const Family KillFamily{0x1, 2, 1000, 1, 2000000, 1};
constexpr int64_t KillUpTo = 1500000000;

uint64_t fromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Tenths of a second since the epoch, read as seconds: the periodic saves of
// MinutesBetweenWrites 0 then come ten times a second.
std::time_t tenthsClock() {
    using namespace std::chrono;
    return static_cast<std::time_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 100);
}

// One run of the child: the kept file continued, or a new sieve when there
// is none yet.  The parent's records are the child's starting point.
[[noreturn]] void sieveInChild(bool twoSaveFiles) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    resetRecords();
    options.TwoSaveFiles = twoSaveFiles;
    options.MinutesBetweenWrites = 0;
    options.stopValue = KillUpTo;
    currentTime = tenthsClock;
    const bool newFile = !std::filesystem::exists("out.txt") && !std::filesystem::exists("out.txt~");
    if (newFile) {
        setFamily(KillFamily);
    } else if (!readIntoParams("out.txt")) {
        _exit(2);
    }
    options.newFile = newFile;
    SieveRun::start(newFile);
    _exit(0);
}

struct KillFigures {
    int kills = 0;           // killed while sieving
    int whole = 0;           // file read back whole after a kill (or none written yet)
    int chainsFinished = 0;  // chains that reached the end, each equal to the reference
};

// Reads what the last kill left: true when there is nothing yet or a whole
// file that keeps every value of the finished sieve.
bool keptWhole(const SieveFileContents& reference, std::string& problem) {
    if (!std::filesystem::exists("out.txt") && !std::filesystem::exists("out.txt~")) return true;
    std::fflush(stdout);
    if (!readIntoParams("out.txt")) {
        problem = "the file did not read back";
        return false;
    }
    // A range this dense is always read into the bitmap.
    if (!store.isBitmap) {
        problem = "the file was not read into a bitmap";
        return false;
    }
    std::vector<int64_t> held;
    for (int64_t k = params.rangeMin; k <= params.rangeMax; ++k)
        if (CandidateStore::testBit(static_cast<uint32_t>(k - params.rangeMin))) held.push_back(k);
    if (!std::includes(held.begin(), held.end(), reference.ks.begin(), reference.ks.end())) {
        problem = "a value of the finished sieve is missing";
        return false;
    }
    if (params.sievedTo > reference.sievedTo) {
        problem = "the file claims more than the run was asked for";
        return false;
    }
    return true;
}

KillFigures killRepeatedly(bool twoSaveFiles, int kills, uint64_t seed, const SieveFileContents& reference) {
    std::mt19937_64 random(seed);
    KillFigures figures;
    // A run takes a few seconds; kills land anywhere in the first two, so a
    // chain takes several kills and some children finish before theirs.  The
    // last chain is run to its end without a kill.
    std::uniform_int_distribution<int> delay(0, 2000);
    for (bool last = false; !last;) {
        last = figures.kills == kills;
        const pid_t child = fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            break;
        }
        if (child == 0) sieveInChild(twoSaveFiles);
        const auto deadline = std::chrono::steady_clock::now() +
                              (last ? std::chrono::milliseconds(600000) : std::chrono::milliseconds(delay(random)));
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ++figures.kills;
            std::string problem;
            if (!keptWhole(reference, problem)) {
                ADD_FAILURE() << "kill " << figures.kills << ": " << problem;
                return figures;
            }
            ++figures.whole;
            continue;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << "the child ended with status " << status;
            return figures;
        }
        // The chain is complete: the file is the uninterrupted run's.
        const SieveFileContents finished = readBack("out.txt");
        if (finished.sievedTo != reference.sievedTo || finished.ks != reference.ks) {
            ADD_FAILURE() << "chain " << figures.chainsFinished + 1 << " ended at " << finished.sievedTo
                          << " with " << finished.ks.size() << " values, not at " << reference.sievedTo
                          << " with " << reference.ks.size();
            return figures;
        }
        ++figures.chainsFinished;
        std::filesystem::remove("out.txt");
        std::filesystem::remove("out.txt~");
    }
    if (figures.chainsFinished == 0) ADD_FAILURE() << "no chain was finished";
    return figures;
}

TEST(KillTest, KilledSievesContinueToTheFileOfAnUninterruptedRun) {
    const int kills = static_cast<int>(fromEnvironment("CRIBLER_KILL_COUNT", 50));
    const uint64_t seed = fromEnvironment("CRIBLER_KILL_SEED", 20261215);
    RunPlace place;
    const SieveFileContents reference = runNewHere(KillFamily, KillUpTo, [] {});
    // The file records the prime before the first one at or above the limit.
    ASSERT_EQ(reference.sievedTo, static_cast<int64_t>(primesBetween(KillUpTo - 1, KillUpTo + 1000).front()) - 1);
    ASSERT_GT(reference.ks.size(), 10000u);
    std::filesystem::remove("out.txt");

    for (bool twoSaveFiles : {false, true}) {
        const KillFigures figures = killRepeatedly(twoSaveFiles, (kills + 1) / 2, seed + twoSaveFiles, reference);
        const std::string line = std::string(twoSaveFiles ? "two save files: " : "one save file: ") +
                                 std::to_string(figures.kills) + " kills, " + std::to_string(figures.whole) +
                                 " files whole, " + std::to_string(figures.chainsFinished) +
                                 " chains finished equal to the uninterrupted run\n";
        std::fprintf(stderr, "%s", line.c_str());
        EXPECT_EQ(figures.whole, figures.kills);
        EXPECT_EQ(figures.kills, (kills + 1) / 2);
    }
}
}  // namespace
