// The largest k the program sieves, 2^63 - 2 (2^62 for b^n+2k-1): every strike
// loop is exact up to it, where a class's next member would pass 2^63 - 1,
// with one thread and with two (the split sweep, the worker windows).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ParameterRules.h"
#include "control/ProgramProcess.h"
#include "fixedn/SameWithThreads.h"
#include "fixedn/SieveRunTestHarness.h"
#include "fixedn/SplitSweep.h"

namespace {

using namespace SieveRunTestHarness;

// The largest k a sieve takes.
constexpr int64_t Top = ParameterRules::LargestVaryingK;
constexpr int64_t ProgressionTop = ParameterRules::LargestProgressionK;

// Small runs sweep the bitmap with all threads, and cross many windows.  A
// loop that steps past 2^63 - 1 spins: the watchdog then ends the test program.
class TopOfRangeTest : public SameWithThreads::ShortWindows<4999> {
protected:
    void SetUp() override {
        ShortWindows::SetUp();
        SplitSweep::cacheBits = 0;
        alarm(600);
    }
    void TearDown() override {
        alarm(0);
        SplitSweep::cacheBits = uint64_t{1} << 25;
        ShortWindows::TearDown();
    }
};

// From the first prime on, a class's next member past the top would pass
// 2^63 - 1.  Each family is sieved as far as it keeps some survivors.
TEST_F(TopOfRangeTest, NewSievesUpToTheLargestK) {
    struct Case {
        Family family;
        int64_t upTo;
    };
    const std::vector<Case> cases = {
        {{0x1, 2, 100, Top - 20000, Top, 3}, 200000},   // one class: the single-form loop
        {{0x3, 2, 100, Top - 20000, Top, 3}, 200000},   // the multi-form loop; workers with threads
        {{0xF, 2, 100, Top - 200000, Top, 3}, 1000},     // four classes: the split sweep with threads
        {{0x2A, 2, 100, Top - 100000, Top, 3}, 5000},    // a chain
        {{0x1, 6, 30, Top - 20000, Top, 3}, 200000},    // every k
        {{0x200, 2, 100, ProgressionTop - 20000, ProgressionTop, 3}, 200000},
    };
    for (const Case& c : cases)
        for (unsigned threads : {1u, 2u}) {
            RunPlace place;
            const SieveFileContents file = runNewHere(c.family, c.upTo, [&] { options.Threads = threads; });
            place.console();
            const std::string what = describe(c.family) + " threads " + std::to_string(threads);
            ASSERT_GE(file.sievedTo, c.upTo - 1) << what;
            const std::vector<int64_t> expected =
                FamilyOracle::survivors(c.family, static_cast<uint64_t>(file.sievedTo));
            EXPECT_GT(expected.size(), 20u) << what;
            EXPECT_EQ(file.ks, expected) << what;
        }
}

// A range wider than the bitmap, sieved in parts: the last part ends at the
// top, where the first value plus the bitmap's width would pass 2^63 - 1.
TEST_F(TopOfRangeTest, ANewSieveInPartsEndsAtTheLargestK) {
    const Family family{0x1, 2, 100, Top - 5000, Top, 3};
    RunPlace place;
    const SieveFileContents file = runNewHere(family, 100000, [] { options.BitmapThreshold = 1500; });
    EXPECT_NE(place.console().find("Sieving from k = 9223372036854775309 to k = 9223372036854775806"),
              std::string::npos);
    ASSERT_GE(file.sievedTo, 99999);
    EXPECT_EQ(file.ks, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo)));
}

// Above 10^9 (the large-prime loop and the array loops): files of k near the
// top that hold, beside some others, the members of the top range that
// primes just above 10^9 strike, on every store.
TEST_F(TopOfRangeTest, ContinuedFilesAboveOneBillionOnEveryStore) {
    const int64_t from = 1000000000, upTo = 1001000000, width = 20000000;
    for (SieveMode mode : {0x1u, 0x3u}) {
        const Family family{mode, 2, 100, Top - width, Top, 3};
        const std::vector<uint64_t> primes = primesBetween(static_cast<uint64_t>(from), static_cast<uint64_t>(upTo));
        std::vector<int64_t> ks;
        std::mt19937_64 random(7);
        for (int i = 0; i < 300; ++i) ks.push_back(Top - static_cast<int64_t>(random() % width));
        // The highest member of the top range of each class of p.
        const mpz_class top(std::to_string(Top));
        for (size_t i = 0; i < primes.size() && ks.size() < 600; i += 7) {
            const mpz_class p(static_cast<unsigned long>(primes[i]));
            mpz_class unit, inverse;
            mpz_ui_pow_ui(unit.get_mpz_t(), 2, 100);
            mpz_invert(inverse.get_mpz_t(), unit.get_mpz_t(), p.get_mpz_t());
            for (const mpz_class& k0 : {mpz_class(p - inverse), inverse}) {  // k.2^100 + 1, - 1
                mpz_class k = top - (top - k0) % p;
                if (mpz_even_p(k.get_mpz_t())) k -= p;  // the odd member of the class (step 2p)
                if (k >= top - width) ks.push_back(std::stoll(k.get_str()));
            }
        }
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        std::erase_if(ks, [&](int64_t k) { return !FamilyOracle::isCandidate(family, k); });
        const std::vector<int64_t> expected = FamilyOracle::survivors(family, ks, primes);
        ASSERT_LT(expected.size() + 20, ks.size()) << describe(family);
        // Bitmap, array (no room for a fastarray), fastarray.
        for (int64_t threshold : {int64_t{StandardBitmapThreshold}, int64_t{1}, int64_t{1000000}})
            for (unsigned threads : {1u, 2u}) {
                RunPlace place;
                const SieveFileContents file = runContinuedHere(
                    family, from, ks, upTo,
                    [&] {
                        options.BitmapThreshold = threshold;
                        options.Threads = threads;
                    },
                    [] {});
                place.console();
                const std::string what = describe(family) + " threshold " + std::to_string(threshold) +
                                         " threads " + std::to_string(threads);
                ASSERT_GE(file.sievedTo, upTo - 1) << what;
                EXPECT_EQ(file.ks, expected) << what;
            }
    }
}

// The program itself, at the top with a far target: SIGTERM ends the run at
// the next prime, with the file saved and right as far as the judge looks.
TEST_F(TopOfRangeTest, ASieveAtTheTopEndsOnSigterm) {
    const Family family{0x1, 2, 100, Top - 20000, Top, 3};
    ScratchDirectory directory(false);
    ProgramProcess::Session session(directory,
                                    {"-w", "-wp=out.txt", "-t=0", "-base=2", "-n=100", "-kmin=" + std::to_string(family.kmin),
                                     "-kmax=" + std::to_string(family.kmax), "-osp=1000000000000"},
                                    std::chrono::seconds(120));
    ASSERT_TRUE(session.waitFor("Starting sieve"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    session.signal(SIGTERM);
    const ProgramProcess::Finished& finished = session.finish();
    EXPECT_EQ(finished.status, 0) << finished.output;
    EXPECT_NE(finished.output.find("Stopping..."), std::string::npos);
    ASSERT_TRUE(directory.exists("out.txt"));
    const SieveFileContents file = readBack((directory.path() / "out.txt").string());
    ASSERT_GE(file.sievedTo, 100000);
    const std::vector<int64_t> judged = FamilyOracle::survivors(family, 100000);
    EXPECT_TRUE(std::includes(judged.begin(), judged.end(), file.ks.begin(), file.ks.end()));
    EXPECT_FALSE(file.ks.empty());
}

}  // namespace
