// Whole fixed-n runs judged by the GMP oracle: the engine runs in this process
// (sieve start, driver, residue routines, strike routines, strike loops and
// the file writer), its sieve file is read back and compared, k for k, with
// the survivors that the oracle computes for the same primes.  Every fixed-n
// type, normal and primorial mode, generalised and doubling chains, several
// bases, with and without even k, and all three stores; deep runs up to 2^62
// with their removal logs.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixedn/SameWithThreads.h"
#include "fixedn/SieveRunTestHarness.h"
#include "support/FamilyOracle.h"
#include "support/ReadIntoParams.h"

namespace {

using namespace SieveRunTestHarness;

// The run applies every prime below upTo.  An emptied store ends the process
// (that ending is tested in a child), so the families whose numbers are all
// struck by then (chains, tuples) are sieved to a lower prime, where some k
// still survive.
void expectOracle(const Family& family, int64_t upTo) {
    std::vector<int64_t> expected;
    for (; upTo >= 6; upTo /= 3) {
        expected = FamilyOracle::survivors(family, static_cast<uint64_t>(upTo - 1));
        if (!expected.empty()) break;
    }
    ASSERT_FALSE(expected.empty()) << describe(family) << ": choose a family that keeps survivors";
    SieveFileContents file = runNew(family, upTo);
    ASSERT_GE(file.sievedTo, upTo - 1) << describe(family);
    EXPECT_EQ(file.ks, expected) << describe(family);
}

constexpr SieveMode Primorial = Mode::Primorial, Doubling = Mode::Doubling, EvenK = Mode::EvenK;

// Every fixed-n code of the catalogue (types 0 to 15 and 18).
const std::vector<SieveMode> Codes = {0x1,  0x2,  0x3,  0xA,   0x5,   0xF,  0xB, 0x7, 0x1D,
                                      0x2E, 0x2A, 0x15, 0x3F, 0x200, 0x83, 0x883, 0x1001};

TEST(EndToEndTest, EveryTypeBaseTwoMatchesTheOracle) {
    for (SieveMode code : Codes) {
        for (SieveMode flags : {SieveMode{0}, EvenK}) {
            if (code == 0x200 && flags) continue;
            Family family{code | flags, 2, 61, 1000, 9000, 3};
            expectOracle(family, 3000);
        }
    }
}

TEST(EndToEndTest, EveryTypeOtherBasesGeneralisedAndDoubling) {
    // Base 3 (odd: even k only), 10 (even: every k) and a base above the
    // inverse table's reach.
    for (uint32_t base : {3u, 10u, 300007u}) {
        for (SieveMode code : Codes) {
            if ((code == 0x83 || code == 0x883) && base == 10) continue;  // 5 divides k.10^n+5
            if (code == 0x883 && base == 300007) continue;                // 7 divides it
            if (code == 0x1001 && base == 3) continue;                    // 3 divides 2k.3^n+3
            const bool doublingAsked = code == 0xA || code == 0x5 || code == 0xF || code == 0xB ||
                                       code == 0x7;
            for (SieveMode flags : {SieveMode{0}, doublingAsked ? Doubling : SieveMode{0}}) {
                if (flags == 0 && doublingAsked && base == 300007) continue;  // generalised once is enough
                Family family{code | flags, base, base > 1000 ? 3 : 23, 500, 6500, 3};
                expectOracle(family, 2500);
                if (flags == 0 && !doublingAsked) break;
            }
        }
    }
}

TEST(EndToEndTest, EveryTypePrimorialMode) {
    for (SieveMode code : Codes) {
        if (code == 0x1001) continue;  // no primorial form
        Family family{code | Primorial, 2, 41, 1, 6000, 3};
        expectOracle(family, 3000);
    }
}

TEST(EndToEndTest, ChainsOfLengthFive) {
    for (SieveMode code : {SieveMode{0x2A}, SieveMode{0x15}, SieveMode{0x3F}}) {
        // Ten numbers per k for the BiTwin chain: a wider range keeps some.
        const int64_t kmax = code == 0x3F ? 100000 : 16000;
        for (uint32_t base : {2u, 3u, 10u}) {
            Family family{code, base, 17, 1000, kmax, 5};
            expectOracle(family, 1500);
        }
        Family primorial{code | Primorial, 2, 31, 1, 16000, 5};
        expectOracle(primorial, 1500);
    }
}

TEST(EndToEndTest, ContinuedArrayAndFastArrayFiles) {
    // A sparse file over a range far above the bitmap threshold: with a low
    // sieved-to the reader takes the array (sparse, then normal algorithm),
    // with a high one the fastarray.
    std::mt19937_64 random(7);
    for (SieveMode code : {SieveMode{0x1}, SieveMode{0x3}, SieveMode{0xA}}) {
        Family family{code, 2, 89, 0, 0, 3};
        std::vector<int64_t> ks;
        for (int i = 0; i < 300; ++i) ks.push_back(2 * static_cast<int64_t>(random() % 5000000) + 1);
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        for (int64_t sievedTo : {int64_t{1}, int64_t{200000}}) {
            bool fast = false;
            SieveFileContents file = runContinued(family, sievedTo, ks, 250000, 100000, &fast);
            ASSERT_GE(file.sievedTo, 250000 - 1) << describe(family) << " from " << sievedTo;
            EXPECT_EQ(fast, sievedTo != 1);
            std::vector<int64_t> expected = FamilyOracle::survivors(
                family, ks,
                primesBetween(static_cast<uint64_t>(sievedTo), static_cast<uint64_t>(file.sievedTo)));
            EXPECT_EQ(file.ks, expected) << describe(family) << " from " << sievedTo;
        }
    }
}

// The first k of [1, q] (moved to the candidate parity) that makes the
// first member of the family divisible by q.
int64_t firstStruck(const Family& family, uint64_t q) {
    const FamilyMember form = FamilyOracle::members(family)[0];
    mpz_class m(static_cast<unsigned long>(q)), inv, c;
    mpz_class a = form.multiplier % m;
    mpz_invert(inv.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
    c = (-form.constant * inv) % m;
    if (c < 0) c += m;
    if (c == 0) c = m;
    int64_t k = static_cast<int64_t>(c.get_ui());
    if (FamilyOracle::parityRestricted(family) && !FamilyOracle::isCandidate(family, k))
        k += static_cast<int64_t>(q);
    return k;
}

TEST(EndToEndTest, ContinuedAcrossTheResidueHandOvers) {
    // Short windows of primes on both sides of 2^32 (base 2: the members for
    // small primes hand over) and of 2^63 div 255255 (the inverse table's
    // closed form hands over to the Fermat power).  The candidates are the
    // first k that each prime of the window strikes, plus neighbours that
    // survive, so the hand-over is seen striking.
    struct Case {
        SieveMode mode;
        uint32_t base;
        int32_t n;
        uint64_t start;
    };
    const uint64_t two32 = uint64_t{1} << 32, tableLimit = (uint64_t{1} << 63) / 255255;
    const std::vector<Case> cases = {{0x1, 2, 1000, two32 - 3000},   {0x2, 2, 1000, two32 - 3000},
                                     {0x3, 2, 1000, two32 - 3000},   {0x200, 2, 1000, two32 - 3000},
                                     {0x43, 2, 97, two32 - 3000},    {0x1, 255255, 7, tableLimit - 3000},
                                     {0x5, 255255, 7, tableLimit - 3000}};
    for (const Case& c : cases) {
        Family family{c.mode, c.base, c.n, 0, 0, 3};
        const uint64_t upTo = c.start + 6000;
        std::vector<int64_t> ks;
        for (uint64_t q : primesBetween(c.start, upTo)) {
            const int64_t k = firstStruck(family, q);
            ks.push_back(k);
            ks.push_back(k + 2);
        }
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        SieveFileContents file =
            runContinued(family, static_cast<int64_t>(c.start), ks, static_cast<int64_t>(upTo), 100000);
        ASSERT_GE(file.sievedTo, static_cast<int64_t>(upTo) - 1) << describe(family);
        std::vector<int64_t> expected = FamilyOracle::survivors(
            family, ks, primesBetween(c.start, static_cast<uint64_t>(file.sievedTo)));
        EXPECT_LT(expected.size(), ks.size());
        EXPECT_EQ(file.ks, expected) << describe(family);
    }
}

}  // namespace

namespace {
// Tiny runs end at the root limit: every prime up to the square root of the
// family's largest number must have been applied, and then the survivors are
// the k whose numbers are all prime.
void expectOracleToItsEnd(const Family& family, int64_t upTo) {
    SieveFileContents file = runNew(family, upTo);
    mpz_class largest = 0;
    for (const mpz_class& number : FamilyOracle::numbers(family, family.kmax))
        if (number > largest) largest = number;
    const mpz_class reached = file.sievedTo + 1;
    ASSERT_GE(reached * reached, largest) << describe(family) << " sieved to " << file.sievedTo;
    const std::vector<int64_t> expected =
        FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo));
    EXPECT_EQ(file.ks, expected) << describe(family) << " sieved to " << file.sievedTo;
}
}  // namespace

TEST(EndToEndTest, TinyChainClassStartingAPeriodLateIsStruckToTheEnd) {
    // CC 1st kind k.6^(1+j)-1: at p = 83 the first member of k.6-1 is 83
    // itself, so that class starts at k = 97, past the period; the last
    // period of the range must still be struck (2993.6^3-1 = 83.7789).
    for (int64_t kmax : {2993, 3000, 3001})
        expectOracleToItsEnd(Family{0x2A, 6, 1, 1, kmax, 3}, 30000);
}

namespace {

// A deep continued run: the file of ks sieved to `from`, sieved up to upTo
// with the removal log and the verification on, with the given threads.
SameWithThreads::Written runDeep(const Family& family, const std::vector<int64_t>& ks, int64_t from, int64_t upTo,
                                 unsigned threads) {
    RunPlace place;
    resetRecords();
    options.BitmapThreshold = 100000;
    {
        std::ofstream file("in.txt");
        file << from << ":X:" << family.chainLength << ":" << family.base << ":" << family.mode << "\n";
        const int32_t n = family.n + (SieveFile::shiftsExponent(family.mode, family.base) ? 1 : 0);
        for (int64_t k : ks) file << k << " " << n << "\n";
    }
    setFamily(family);
    EXPECT_TRUE(readIntoParams("in.txt")) << describe(family);
    options.stopValue = upTo;
    options.newFile = false;
    options.logRemoved = true;
    options.verify = true;
    options.Threads = threads;
    SieveRun::start(false);
    return SameWithThreads::collect(place);
}

// The lines "p=<p> divides k=<k>" of a removal log, in their order.
std::vector<std::pair<uint64_t, int64_t>> logged(const std::string& log) {
    std::vector<std::pair<uint64_t, int64_t>> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long p = 0;
        long long k = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "p=%llu divides k=%lld", &p, &k), 2) << line;
        out.emplace_back(p, k);
    }
    return out;
}

using DeepTest = SameWithThreads::ShortWindows<4999>;

// Where the far sieving primes strike (10^17, 10^18, 4*10^18 and just below
// 2^62, the largest limit a run takes): continued runs over 6,000 integers,
// their candidates the first k that each prime of the window strikes and
// neighbours that survive.  The survivors are the oracle's, the header is
// the first prime at or above the limit minus one, the removal log holds
// for every removed k the first prime of the window that strikes it, in the
// order of the primes, and the verification passes every removal.  With two
// threads (windows cut short, so that each worker places its generator that
// deep), the same file and log.
TEST_F(DeepTest, ContinuedDeepRunsAgreeWithTheOracleInFileHeaderAndLog) {
    const std::vector<Family> families = {{0x1, 2, 1000, 0, 0, 3},   {0x3, 2, 1000, 0, 0, 3},
                                          {0x200, 2, 1000, 0, 0, 3}, {0x43, 2, 97, 0, 0, 3},
                                          {0x5, 255255, 7, 0, 0, 3}};
    const uint64_t top = (uint64_t{1} << 62) - 7000;
    for (uint64_t start : {uint64_t{100000000000000000}, uint64_t{1000000000000000000},
                           uint64_t{4000000000000000000}, top}) {
        const uint64_t upTo = start + 6000;
        const std::vector<uint64_t> window = primesBetween(start, upTo);
        const uint64_t after = primesBetween(upTo - 1, upTo + 5000).front();
        for (const Family& family : families) {
            // (Not the twins there: with k near p their run near 2^62 says
            // every value is removed after the first removal, with or
            // without these primes' changes; left to the strike routines.)
            if (start == top && family.mode == 0x3) continue;
            std::vector<int64_t> ks;
            for (uint64_t q : window) {
                const int64_t k = firstStruck(family, q);
                ks.push_back(k);
                ks.push_back(k + 2);
            }
            std::sort(ks.begin(), ks.end());
            ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
            const std::string what = describe(family) + " from " + std::to_string(start);
            const SameWithThreads::Written one =
                runDeep(family, ks, static_cast<int64_t>(start), static_cast<int64_t>(upTo), 1);
            const SieveFileContents file = [&] {
                RunPlace place;
                std::ofstream("out.txt") << one.file;
                return readBack("out.txt");
            }();
            EXPECT_EQ(static_cast<uint64_t>(file.sievedTo), after - 1) << what;
            const std::vector<int64_t> expected = FamilyOracle::survivors(family, ks, window);
            EXPECT_LT(expected.size(), ks.size()) << what;
            EXPECT_EQ(file.ks, expected) << what;
            std::vector<std::pair<uint64_t, int64_t>> wanted;
            for (int64_t k : ks) {
                if (std::binary_search(expected.begin(), expected.end(), k)) continue;
                for (uint64_t q : window)
                    if (FamilyOracle::strikes(family, k, q)) {
                        wanted.emplace_back(q, k);
                        break;
                    }
            }
            std::vector<std::pair<uint64_t, int64_t>> got = logged(one.log);
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; }))
                << what;
            std::sort(got.begin(), got.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(got, wanted) << what;
            if (family.mode == 0x1 || family.mode == 0x3)
                SameWithThreads::expectSame(
                    runDeep(family, ks, static_cast<int64_t>(start), static_cast<int64_t>(upTo), 2), one,
                    what + " with two threads");
        }
    }
}

}  // namespace
