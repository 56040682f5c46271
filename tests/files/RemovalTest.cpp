// The removal log and the verification of removals: the log's threshold and
// line, the verdict on every type (against the numbers GMP builds), and the
// failure path: cribler.err, then exit status 3.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "core/Tables.h"
#include "files/BreakSignal.h"
#include "files/FilesFixture.h"
#include "files/Removal.h"
#include "support/FamilyOracle.h"

namespace {
// The parameters of a fixed-n family as the sieve start sets them.
void runOf(const Family& family) {
    params.mode = family.mode;
    params.base = family.base;
    params.fixedValue = family.n;
    params.chainLength = family.chainLength;
    params.kIsProduct = false;
    params.varLetter = 'k';
    SieveMode code = modeCode(family.mode);
    if (code == 0x1D || code == 0x2E) {
        params.chainLength = 3;
        if (!(family.mode & Mode::Primorial)) params.fixedValue = family.n - 1;
    }
}

bool someNumberDivisible(const Family& family, int64_t k, uint64_t p) {
    for (const mpz_class& number : FamilyOracle::numbers(family, k))
        if (mpz_divisible_ui_p(number.get_mpz_t(), p)) return true;
    return false;
}

const std::vector<Family> families = {
    {0x1, 2, 20, 1, 1, 1},     {0x2, 3, 12, 1, 1, 1},      {0x3, 10, 6, 1, 1, 1},
    {0xA, 2, 20, 1, 1, 1},     {0x40A, 10, 5, 1, 1, 1},    {0x5, 300007, 2, 1, 1, 1},
    {0xF, 3, 9, 1, 1, 1},      {0x40B, 3, 9, 1, 1, 1},     {0x7, 2, 20, 1, 1, 1},
    {0x1D, 10, 6, 1, 1, 3},    {0x2E, 2, 20, 1, 1, 3},     {0x2A, 10, 5, 1, 1, 5},
    {0x15, 2, 20, 1, 1, 3},    {0x3F, 3, 9, 1, 1, 5},      {0x200, 2, 20, 1, 1, 1},
    {0x200, 3, 9, 1, 1, 1},    {0x83, 2, 20, 1, 1, 1},     {0x883, 3, 9, 1, 1, 1},
    {0x1001, 10, 5, 1, 1, 1},  {0x41, 2, 13, 1, 1, 1},     {0x4F, 2, 13, 1, 1, 1},
    {0x5D, 2, 13, 1, 1, 3},    {0x6E, 2, 13, 1, 1, 3},     {0x7F, 2, 13, 1, 1, 5},
    {0x240, 2, 13, 1, 1, 1},   {0xC3, 2, 17, 1, 1, 1},     {0x8C3, 2, 17, 1, 1, 1},
};
}  // namespace

class RemovalChecks : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        static const bool built = (Tables::build(), true);
        (void)built;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        FilesFixture::TearDown();
    }
    std::filesystem::path previous;
};

TEST_F(RemovalChecks, LogOnlyForPrimesOfTwoToThe32AndUp) {
    params.varLetter = 'k';
    LogRemoval(run, 4294967291, 12);  // the largest prime below 2^32
    EXPECT_FALSE(exists("Cribler.del"));
    LogRemoval(run, 4294967311, 5);
    params.varLetter = 'n';
    LogRemoval(run, 4294967357, 77);
    EXPECT_EQ(contents("Cribler.del"), "p=4294967311 divides k=5\np=4294967357 divides n=77\n");
}

// A log that cannot be opened is retried, and the user is told why: once,
// whatever the number of removals waiting, and no removal is lost.
TEST_F(RemovalChecks, UnopenableLogIsRetriedWithANotice) {
    struct Case {
        const char* what;
        bool byPermission;  // root opens the file regardless
        std::function<void()> block, unblock;
    };
    const Case cases[] = {
        {"a directory in its place", false, [] { std::filesystem::create_directory("Cribler.del"); },
         [] { std::filesystem::remove("Cribler.del"); }},
        {"a file without write permission", true,
         [] {
             std::ofstream("Cribler.del") << "p=4294967291 divides k=1\n";
             std::filesystem::permissions("Cribler.del", std::filesystem::perms::owner_read);
         },
         [] { std::filesystem::permissions("Cribler.del", std::filesystem::perms::owner_all); }},
    };
    for (const Case& c : cases) {
        if (c.byPermission && geteuid() == 0) continue;
        std::filesystem::remove_all("Cribler.del");
        c.block();
        params.varLetter = 'k';
        const Child child = startChild([this] {
            LogRemoval(run, 4294967311, 5);
            LogRemoval(run, 4294967357, 7);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.unblock();
        int exitCode = -1;
        const std::string printed = finishChild(child, false, &exitCode);
        EXPECT_EQ(exitCode, 0) << c.what;
        const std::string notice = "Cannot write the file Cribler.del: ";
        const auto first = printed.find(notice);
        ASSERT_NE(first, std::string::npos) << c.what << ": " << printed;
        EXPECT_NE(printed.find(" - trying again every 10 ms...\n", first), std::string::npos) << printed;
        EXPECT_EQ(printed.find(notice, first + 1), std::string::npos) << c.what << ": repeated";
        const std::string log = contents("Cribler.del");
        EXPECT_NE(log.find("p=4294967311 divides k=5\np=4294967357 divides k=7\n"), std::string::npos)
            << c.what << ": " << log;
    }
}

// A log that cannot be opened is left at the second break (the first one
// stops the sieve): the program says so and ends with status 1.  A run that
// sieves the parts of a new range loses its parts file with it, which is no
// sieve file without the parts still to come; another file stays.
TEST_F(RemovalChecks, ASecondBreakGivesUpTheLog) {
    for (const bool parts : {false, true}) {
        std::filesystem::remove_all("Cribler.del");
        std::filesystem::create_directory("Cribler.del");
        std::ofstream("CRIBTEMP.1.TMP") << "1000:P:1:2:1\n3 40\n";
        params.varLetter = 'k';
        run.partsFile = parts ? "CRIBTEMP.1.TMP" : "";
        const Child child = startChild([this] {
            installBreakHandlers();
            runState = RunState::Sieving;
            LogRemoval(run, 4294967311, 5);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(child.pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child.pid, SIGINT);
        int exitCode = -1;
        const std::string printed = finishChild(child, false, &exitCode);
        std::filesystem::remove_all("Cribler.del");
        EXPECT_EQ(exitCode, 1) << printed;
        EXPECT_NE(printed.find("Stopping...\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Writing Cribler.del was given up - the file on disk is as it was before. Program "
                               "terminated.\n"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(exists("CRIBTEMP.1.TMP"), !parts) << parts;
    }
}

TEST_F(RemovalChecks, VerdictOfWorkedCases) {
    runOf({0x1, 2, 4, 1, 1, 1});
    EXPECT_TRUE(Removal::divides(4, 3, 7));  // 3.16+1 = 49
    EXPECT_FALSE(Removal::divides(4, 3, 5));
    runOf({0x3, 2, 4, 1, 1, 1});
    EXPECT_TRUE(Removal::divides(4, 4, 7));  // 4.16-1 = 63
    EXPECT_TRUE(Removal::divides(4, 3, 7));
    // Fixed k: b^n - k with k larger than p (2^10 - 1000 = 24), and k.b^n+1.
    params = SieveParams{};
    params.mode = 0x8002;
    params.base = 2;
    EXPECT_TRUE(Removal::divides(10, 1000, 3));
    EXPECT_FALSE(Removal::divides(10, 1000, 5));
    params.mode = 0x8001;  // 2^10 + 1001 = 2025 = 3^4.5^2
    EXPECT_TRUE(Removal::divides(10, 1001, 5));
    params.mode = 0x101;  // 5.2^3+1 = 41
    EXPECT_TRUE(Removal::divides(3, 5, 41));
    // k# . 2^n - 1: 5# = 30, 30.2-1 = 59.
    params.mode = 0x142;
    EXPECT_TRUE(Removal::divides(1, 5, 59));
    EXPECT_FALSE(Removal::divides(1, 5, 61));
    // k given as a product: 3*5*7 . 2^2 + 1 = 421.
    params.kIsProduct = true;
    params.kFactors = {3, 5, 7};
    params.mode = 0x141;
    EXPECT_TRUE(Removal::divides(2, 1, 421));
}

// Every type: the verdict is "p divides one of k's numbers", checked against
// the numbers GMP builds, for every k of a small range and every prime to 200.
TEST_F(RemovalChecks, VerdictMatchesTheNumbersOfEveryType) {
    const std::vector<uint64_t> primes = FamilyOracle::oddPrimes(200);
    for (const Family& family : families) {
        runOf(family);
        for (int64_t k = 1; k <= 60; ++k)
            for (uint64_t p : primes)
                ASSERT_EQ(Removal::divides(params.fixedValue, k, static_cast<int64_t>(p)),
                          someNumberDivisible(family, k, p))
                    << std::hex << "mode 0x" << family.mode << std::dec << " k " << k << " p " << p;
    }
}

using RemovalDeathTest = RemovalChecks;

// A wrong removal on every type ends the program with status 3 after writing
// cribler.err.
TEST_F(RemovalDeathTest, WrongRemovalWritesTheReportAndExitsWithThree) {
    const std::vector<uint64_t> primes = FamilyOracle::oddPrimes(200);
    for (const Family& family : families) {
        runOf(family);
        int64_t k = 1;
        uint64_t p = 0;
        for (; p == 0; ++k)
            for (uint64_t q : primes)
                if (q > 7 && !someNumberDivisible(family, k, q)) {
                    p = q;
                    break;
                }
        --k;
        std::filesystem::remove("cribler.err");
        EXPECT_EXIT(VerifyRemoval(run, params.fixedValue, k, static_cast<int64_t>(p)),
                    testing::ExitedWithCode(3), "")
            << std::hex << family.mode;
        EXPECT_TRUE(exists("cribler.err")) << std::hex << family.mode;
    }
}

TEST_F(RemovalDeathTest, ReportNamesTheCandidate) {
    runOf({0x1, 2, 4, 1, 1, 1});
    EXPECT_EXIT(VerifyRemoval(run, 4, 3, 5), testing::ExitedWithCode(3), "");
    EXPECT_EQ(contents("cribler.err"), " p=5 \n mode=0x1 \n k=3 \n n=4 \n base=2 \n len3plus=1 \n\n");
    // k as a product is shown as its factors.
    params.mode = 0x141;
    params.kIsProduct = true;
    params.kFactors = {3, 5, 7};
    run.kProductText = "3*5*7";
    EXPECT_EXIT(VerifyRemoval(run, 2, 1, 11), testing::ExitedWithCode(3), "");
    EXPECT_EQ(contents("cribler.err"),
              " p=11 \n mode=0x141 \n k=3*5*7 \n n=2 \n base=2 \n len3plus=1 \n\n");
}

TEST_F(RemovalDeathTest, FailureMessageCarriesTheContactSetting) {
    runOf({0x1, 2, 4, 1, 1, 1});
    options.maintainerContact = "bugs@example.org";
    // The messages go to standard output: read them from a child of our own.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        VerifyRemoval(run, 4, 3, 5);
        _exit(0);
    }
    close(fds[1]);
    std::string shown;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(shown,
              "**** Fatal error!!! - validation failed!\r\n\n"
              "A FILE CALLED CRIBLER.ERR HAS BEEN CREATED CONTAINING DEBUG INFORMATION\n"
              "_PLEASE_ SEND THIS TO ARNO VESTER (bugs@example.org) SO HE CAN FIX THE BUG (IF HE "
              "CAN FIND IT)\n\n");
}
