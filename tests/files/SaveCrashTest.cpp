// A save that dies or cannot write must leave the sieve file whole: a child
// process saving a large store is killed at random moments, a child whose
// file size limit makes every write fail keeps the old file and says why, and
// a child whose output directory does not exist yet waits for it and says so,
// and a second break leaves a save that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FilesFixture.h"
#include "files/BreakSignal.h"
#include "files/SieveFile.h"
#include "support/ReadIntoParams.h"

namespace {

class SaveCrashTest : public FilesFixture {
protected:
    // A bitmap of `bits` values with every second one a candidate.
    static void buildStore(uint32_t bits) {
        ASSERT_TRUE(CandidateStore::buildBitmap(bits, (bits + 64) / 32));
        params.rangeMin = 1;
        params.rangeMax = bits;
        params.mode = 1;
        params.base = 2;
        params.fixedValue = 1000;
        params.typeLetter = 'P';
        for (uint32_t i = 0; i < bits; i += 2) CandidateStore::setBit(i);
        store.survivors = (bits + 1) / 2;
    }

    // Version 1 of the store has every third candidate struck, version 0 not.
    static void makeVersion(int version, uint32_t bits) {
        for (uint32_t i = 0; i < bits; i += 6) {
            if (version == 1) CandidateStore::clearBit(i);
            else CandidateStore::setBit(i);
        }
    }

    // The saved text of each version, made by this process.
    std::string savedText(int version, uint32_t bits) {
        makeVersion(version, bits);
        quietSave("version.txt", version == 1 ? 2001 : 1001);
        return contents("version.txt");
    }

    void quietSave(const std::string& name, int64_t p) {
        testing::internal::CaptureStdout();
        SieveFile::save(path(name), false, p);
        testing::internal::GetCapturedStdout();
    }
};

constexpr uint32_t KillBits = 600000;  // 300,000 candidates, about 4 MB of lines

TEST_F(SaveCrashTest, KilledSaveLeavesTheOldOrTheNewFile) {
    options.TwoSaveFiles = true;
    buildStore(KillBits);
    const std::string versions[2] = {savedText(0, KillBits), savedText(1, KillBits)};
    ASSERT_NE(versions[0], versions[1]);
    makeVersion(0, KillBits);
    quietSave("sieve.txt", 1001);

    std::mt19937 random(20261215);
    int completeOld = 0, completeNew = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            const std::string name = path("sieve.txt");
            for (int version = 1;; version ^= 1) {
                makeVersion(version, KillBits);
                SieveFile::save(name, false, version == 1 ? 2001 : 1001);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string now = contents("sieve.txt");
        ASSERT_TRUE(now == versions[0] || now == versions[1])
            << "attempt " << attempt << ": " << now.size() << " bytes";
        (now == versions[0] ? completeOld : completeNew)++;
        if (exists("sieve.txt~")) {
            const std::string backup = contents("sieve.txt~");
            ASSERT_TRUE(backup == versions[0] || backup == versions[1]) << "attempt " << attempt;
        }
    }
    // The file reads back too, stale temporary file or not.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readIntoParams(path("sieve.txt")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(completeOld + completeNew, 20);
}

TEST_F(SaveCrashTest, FullDiskKeepsTheOldFileAndTellsTheUser) {
    buildStore(KillBits);
    quietSave("full.txt", 1001);
    const std::string old = contents("full.txt");
    ASSERT_GT(old.size(), 100000u);
    makeVersion(1, KillBits);

    const Child child = startChild([name = path("full.txt")] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        SieveFile::save(name, false, 2001);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string printed = finishChild(child, true);
    EXPECT_EQ(contents("full.txt"), old);
    const std::string notice = "Cannot write the file " + path("full.txt") + ": File too large";
    const auto first = printed.find(notice);
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(notice, first + 1), std::string::npos) << "repeated within a minute";
}

// A save that cannot be written can be left: the first break stops the
// sieve as always, a second one (Ctrl-C or SIGTERM) gives the save up.  The
// old file stays whole and nothing is left aside; only the parts file of a
// new range goes, as it is no sieve file without the parts still to come.
TEST_F(SaveCrashTest, ASecondBreakGivesUpASaveThatCannotBeWritten) {
    struct Case {
        int first, second;
        bool partsFile;  // the file saved is the parts file of a new range
    };
    const Case cases[] = {{SIGINT, SIGINT, false}, {SIGTERM, SIGTERM, false}, {SIGINT, SIGTERM, false},
                          {SIGINT, SIGINT, true}};
    buildStore(KillBits);
    quietSave("full.txt", 1001);
    const std::string old = contents("full.txt");
    makeVersion(1, KillBits);
    for (const Case& c : cases) {
        SieveFile::SaveRules rules;
        if (c.partsFile) rules.partsFile = path("full.txt");
        const Child child = startChild([name = path("full.txt"), rules] {
            installBreakHandlers();
            runState = RunState::Sieving;
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100000, 100000};
            setrlimit(RLIMIT_FSIZE, &limit);
            SieveFile::save(name, false, 2001, rules);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(child.pid, c.first);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child.pid, c.second);
        int exitCode = -1;
        const std::string printed = finishChild(child, false, &exitCode);
        EXPECT_EQ(exitCode, 1) << printed;
        EXPECT_NE(printed.find("Writing " + path("full.txt") +
                               " was given up - the file on disk is as it was before. Program terminated.\n"),
                  std::string::npos)
            << printed;
        if (c.partsFile)
            EXPECT_FALSE(exists("full.txt"));
        else
            EXPECT_EQ(contents("full.txt"), old);
        EXPECT_FALSE(exists("full.txt.saving"));
    }
}

TEST_F(SaveCrashTest, UnwritableOutputIsRetriedUntilItCanBeWritten) {
    buildStore(10);
    const std::string name = path("later/out.txt");
    const Child child = startChild([name] { SieveFile::save(name, false, 11); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(mkdir(path("later").c_str(), 0777), 0);
    int exitCode = -1;
    const std::string printed = finishChild(child, false, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(contents("later/out.txt"), "10:P:1:2:1\n1 1000\n3 1000\n5 1000\n7 1000\n9 1000\n");
    const std::string notice = "Cannot write the file " + name +
                               ": No such file or directory - trying again every 10 ms...\n";
    const auto first = printed.find(notice);
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(notice, first + 1), std::string::npos);
    EXPECT_NE(printed.find(" ...done.\n"), std::string::npos);
}

}  // namespace
