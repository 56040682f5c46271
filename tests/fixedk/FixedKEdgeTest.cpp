// The edges of the fixed-k engine: the stride and its refusal, the two
// phases around the prime 701, primes near 2^32, the removal log (primes up
// to 10^6 not logged), the verification of every fixed-k form, and the
// auto-increment of k run by the real program.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "catalogue/ParameterRules.h"
#include "control/ProgramProcess.h"
#include "control/ScratchDirectory.h"
#include "files/Removal.h"
#include "fixedk/FixedKHarness.h"
#include "fixedk/Stride.h"
#include "support/ReadIntoParams.h"

namespace {

using namespace FixedKHarness;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;

std::vector<int64_t> range(int64_t from, int64_t to, int64_t step = 1) {
    std::vector<int64_t> values;
    for (int64_t n = from; n <= to; n += step) values.push_back(n);
    return values;
}

TEST(FixedKEdgeTest, StrideIsBroughtTo48OrRefused) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {96, 48}, {100, 25}, {48, 48}, {49, 7}, {2 * 3 * 5 * 7 * 11, 11}, {53, 0}, {106, 0}};
    for (auto [g, expected] : cases) {
        int32_t reduced = g;
        EXPECT_EQ(FixedK::reduceStride(reduced), expected != 0) << g;
        if (expected != 0) {
            EXPECT_EQ(reduced, expected) << g;
        }
    }
}

TEST(FixedKEdgeTest, StrideOfTheBitmapAndItsOffset) {
    struct Case {
        int64_t nmin;
        std::vector<int64_t> ns;
        uint32_t g, offset;
    };
    const std::vector<Case> cases = {
        {1001, range(1001, 1101, 2), 2, 0},  // odd n from nmin
        {1000, range(1000, 1600, 6), 6, 0},  // positions 0, 6, 12, ...
        {1000, range(1001, 1101, 2), 2, 1},  // odd positions: the differences' stride
        {1000, range(1003, 1303, 12), 12, 3},
        {1000, {1000, 1001, 1500}, 1, 0},
    };
    for (const Case& c : cases) {
        RunPlace place;
        SieveRunTestHarness::resetRecords();
        params.rangeMin = c.nmin;
        params.rangeMax = c.ns.back();
        const auto bits = static_cast<uint32_t>(params.rangeMax - params.rangeMin + 1);
        ASSERT_TRUE(CandidateStore::buildBitmap(bits, bits / 32 + 2));
        for (int64_t n : c.ns) CandidateStore::setBit(static_cast<uint32_t>(n - c.nmin));
        const FixedK::Stride stride = FixedK::strideOfCandidates();
        EXPECT_TRUE(stride.ok);
        EXPECT_EQ(stride.g, c.g) << c.nmin << " " << c.ns[1];
        EXPECT_EQ(stride.offset, c.offset) << c.nmin << " " << c.ns[1];
    }
}

TEST(FixedKEdgeTest, AStrideOf53IsRefusedAndTheFileKept) {
    // The file's first candidate becomes nmin, so the positions are 0, 53, 106, ...
    const std::vector<int64_t> ns = range(1000, 1000 + 53 * 40, 53);
    RunPlace place;
    SieveRunTestHarness::resetRecords();
    {
        std::ofstream file("in.txt");
        file << "5000:M:1:2:258\n";
        for (int64_t n : ns) file << "3 " << n << "\n";
    }
    ASSERT_TRUE(readIntoParams("in.txt"));
    options.stopValue = 100000;
    SieveRun::start(false);
    const FixedKFile file = readFixedK("out.txt");
    EXPECT_NE(place.console().find("Cannot reduce gcd value of 53"), std::string::npos);
    EXPECT_EQ(file.sievedTo, 5000);
    EXPECT_EQ(file.ns, ns);
}

TEST(FixedKEdgeTest, TheFirstPhaseEndsAt701AndTheSecondStartsAt709) {
    // Up to 705: the first phase applies 701, the second fetches 709 and ends
    // there, so the file is sieved to 708 with every prime up to 701 applied.
    const FixedKFamily family{Minus, 2, 3, {}, 1, 6000};
    const FixedKFile file = runNew(family, 705);
    EXPECT_EQ(file.sievedTo, 708);
    EXPECT_EQ(file.ns, FamilyOracle::survivors(family, 708));
    // Continued files on both sides of the hand-off: from 700 (both phases)
    // and from 702 (the second only), and from 701 itself.
    const std::vector<int64_t> ns = FamilyOracle::survivors(family, 300);
    for (int64_t sievedTo : {300, 700, 701, 702}) {
        const FixedKFile continued = runContinued(family, sievedTo, ns, 20000);
        EXPECT_GE(continued.sievedTo, 19999);
        const auto primes = SieveRunTestHarness::primesBetween(static_cast<uint64_t>(sievedTo),
                                                               static_cast<uint64_t>(continued.sievedTo));
        EXPECT_EQ(continued.ns, FamilyOracle::survivors(family, ns, primes)) << "from " << sievedTo;
    }
}

TEST(FixedKEdgeTest, PrimesDividingKRemoveNothing) {
    // 105.2^n+1 and 3*5*7.2^n-1: the primes 3, 5 and 7 divide no number.
    for (const FixedKFamily& family :
         {FixedKFamily{Plus, 2, 105, {}, 0, 3000}, FixedKFamily{Minus | Mode::Primorial, 2, 1, {3, 5, 7}, 0, 3000},
          FixedKFamily{PowerPlus, 2, 15, {}, 1, 3000}}) {
        const FixedKFile file = runNew(family, 8);
        EXPECT_EQ(file.sievedTo, 10) << describe(family);
        EXPECT_EQ(file.ns, FamilyOracle::candidates(family)) << describe(family);
    }
}

TEST(FixedKEdgeTest, ContinuedAcrossTwoToThe32) {
    const uint64_t two32 = uint64_t{1} << 32;
    const uint64_t q = SieveRunTestHarness::primesBetween(two32, two32 + 1000).front();
    for (auto [mode, base] : std::vector<std::pair<SieveMode, uint32_t>>{
             {Minus, 2}, {Plus, 2}, {PowerPlus, 2}, {PowerMinus, 2}, {Plus, 3}, {PowerMinus, 10}}) {
        const NearTwo32 c = familyStruckBy(q, mode, base);
        const std::vector<int64_t> ns = FamilyOracle::candidates(c.family);
        const FixedKFile file =
            runContinued(c.family, static_cast<int64_t>(two32 - 3000), ns, static_cast<int64_t>(two32 + 3000));
        ASSERT_GE(file.sievedTo, static_cast<int64_t>(two32 + 2999)) << describe(c.family);
        const auto primes = SieveRunTestHarness::primesBetween(two32 - 3000, static_cast<uint64_t>(file.sievedTo));
        EXPECT_EQ(file.ns, FamilyOracle::survivors(c.family, ns, primes)) << describe(c.family);
        EXPECT_EQ(std::count(file.ns.begin(), file.ns.end(), c.n0), 0) << describe(c.family);
    }
}

// Where the generator's far sieving primes strike (10^17, 10^18, 4*10^18 and
// just below 2^62): continued runs over 6,000 integers.  (A prime that deep
// strikes a few hundred n of a small k by chance only, about once in 10^15
// primes, so these runs keep every n.)  The survivors are the oracle's, the
// header is the first prime at or above the limit minus one, and the removal
// log stays empty: a composite handed out as a prime would show in the
// header, or strike.
TEST(FixedKEdgeTest, ContinuedDeepRunsAgreeWithTheOracleInFileHeaderAndLog) {
    for (uint64_t start : {uint64_t{100000000000000000}, uint64_t{1000000000000000000},
                           uint64_t{4000000000000000000}, (uint64_t{1} << 62) - 7000}) {
        const uint64_t upTo = start + 6000;
        const auto window = SieveRunTestHarness::primesBetween(start, upTo);
        const uint64_t after = SieveRunTestHarness::primesBetween(upTo - 1, upTo + 5000).front();
        for (const FixedKFamily& family : {FixedKFamily{Minus, 2, 3, {}, 1000, 1300},
                                           FixedKFamily{Plus, 3, 2, {}, 1000, 1300},
                                           FixedKFamily{PowerPlus, 2, 7, {}, 1000, 1300}}) {
            const std::vector<int64_t> ns = FamilyOracle::candidates(family);
            const std::string what = describe(family) + " from " + std::to_string(start);
            const FixedKFile file =
                runContinued(family, static_cast<int64_t>(start), ns, static_cast<int64_t>(upTo), true);
            EXPECT_EQ(static_cast<uint64_t>(file.sievedTo), after - 1) << what;
            EXPECT_EQ(file.ns, FamilyOracle::survivors(family, ns, window)) << what;
            EXPECT_EQ(file.log, "") << what;
        }
    }
}

// The largest n a sieve takes, sieved exactly (the search's positions and
// powers are 64-bit).
TEST(FixedKEdgeTest, TheLargestNIsSieved) {
    const int64_t top = ParameterRules::LargestColumnValue;
    for (const FixedKFamily& family : {FixedKFamily{Minus, 2, 3, {}, top - 3000, top},
                                       FixedKFamily{PowerPlus, 10, 3, {}, top - 3000, top}}) {
        const FixedKFile file = runNew(family, 30000);
        ASSERT_GE(file.sievedTo, 29999) << describe(family);
        EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo))) << describe(family);
    }
}

TEST(FixedKEdgeTest, RemovalsByPrimesUpTo1000000AreNotLogged) {
    for (const FixedKFamily& family :
         {FixedKFamily{Minus, 2, 3, {}, 1, 1000}, FixedKFamily{PowerPlus, 3, 4, {}, 1, 1000}}) {
        RunPlace place;
        const FixedKFile file = runNewHere(family, 1300000, [] { options.logRemoved = true; });
        ASSERT_GE(file.sievedTo, 1299999);
        std::ifstream log("Cribler.del");
        std::string line;
        int lines = 0;
        while (std::getline(log, line)) {
            ++lines;
            const int64_t p = std::stoll(line.substr(2));
            EXPECT_GT(p, 1000000) << line;
            EXPECT_NE(line.find(" divides n="), std::string::npos) << line;
        }
        const auto before = FamilyOracle::survivors(family, 1000000);
        EXPECT_EQ(static_cast<size_t>(lines), before.size() - file.ns.size()) << describe(family);
        EXPECT_GT(lines, 0) << describe(family);
    }
}

TEST(FixedKEdgeTest, VerifiedRunsOfEveryFormPass) {
    const std::vector<FixedKFamily> families = {
        {Plus, 2, 3, {}, 1, 5000},        {Minus, 2, 5, {}, 1, 2000},
        {Plus, 6, 5, {}, 1, 5000},        {Minus | Mode::Primorial, 2, 11, {}, 1, 5000},
        {Plus | Mode::Primorial, 2, 1, {3, 5, 7}, 1, 2000}, {PowerPlus, 2, 3, {}, 1, 5000},
        {PowerMinus, 10, 9, {}, 1, 2000}, {Plus | Mode::OddNOnly, 2, 3, {}, 1, 5000},
    };
    for (const FixedKFamily& family : families) {
        RunPlace place;
        const FixedKFile file = runNewHere(family, 60000, [] { options.verify = true; });
        EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo)))
            << describe(family);
        EXPECT_FALSE(place.exists("cribler.err")) << describe(family);
    }
}

TEST(FixedKEdgeTest, AWrongRemovalOfEveryFormEndsWithTheErrorFile) {
    // 7 divides none of these numbers at n = 6 (checked against GMP first).
    const std::vector<FixedKFamily> families = {
        {Plus, 2, 3, {}, 1, 10},       {Minus, 2, 3, {}, 1, 10},
        {Plus, 3, 2, {}, 1, 10},       {Minus | Mode::Primorial, 2, 5, {}, 1, 10},
        {Plus | Mode::Primorial, 2, 1, {3, 11}, 1, 10}, {PowerPlus, 2, 3, {}, 1, 10},
        {PowerMinus, 10, 9, {}, 1, 10},
    };
    for (const FixedKFamily& family : families) {
        ASSERT_FALSE(mpz_divisible_ui_p(FamilyOracle::number(family, 6).get_mpz_t(), 7)) << describe(family);
        RunPlace place;
        SieveRunTestHarness::resetRecords();
        setFixedK(family);
        RunContext run;
        run.kProductText = "3*11";
        EXPECT_EXIT(VerifyRemoval(run, 6, params.fixedValue, 7), testing::ExitedWithCode(3), "");
        ASSERT_TRUE(place.exists("cribler.err")) << describe(family);
        std::ifstream err("cribler.err");
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(" n=6 "), std::string::npos) << text;
        EXPECT_NE(text.find(family.kFactors.empty() ? " k=" + std::to_string(family.k) + " " : " k=3*11 "),
                  std::string::npos)
            << text;
    }
}

TEST(FixedKEdgeTest, AutoIncrementRunsEachKForReal) {
    struct Case {
        std::string type, base, k, stopAt;
        std::vector<int64_t> ks;
    };
    // Base 2: k 5, 7, 9 (an even sum is raised to odd); base 3: k stays even.
    for (const Case& c : std::vector<Case>{{"16", "2", "5", "9", {5, 7, 9}}, {"17", "3", "2", "6", {2, 4, 6}}}) {
        ScratchDirectory directory(false);
        const auto finished = ProgramProcess::run(
            directory,
            {"-w", "-wp=out.txt", "-t=" + c.type, "-base=" + c.base, "-k=" + c.k, "-nmin=1", "-nmax=3000",
             "-osp=30000", "-osw", "-osk=" + c.stopAt},
            "", std::chrono::seconds(60));
        EXPECT_EQ(finished.status, 0);
        for (int64_t k : c.ks) {
            const std::string name = std::to_string(k) + "_out.txt";
            ASSERT_TRUE(directory.exists(name)) << name;
            const FixedKFile file = readFixedK((directory.path() / name).string());
            const FixedKFamily family{c.type == "16" ? Plus : Minus, static_cast<uint32_t>(std::stoul(c.base)), k,
                                      {}, 1, 3000};
            EXPECT_GE(file.sievedTo, 29999) << name;
            EXPECT_EQ(file.ns, FamilyOracle::survivors(family, static_cast<uint64_t>(file.sievedTo))) << name;
            EXPECT_TRUE(std::all_of(file.ks.begin(), file.ks.end(), [k](int64_t x) { return x == k; })) << name;
        }
        EXPECT_FALSE(directory.exists(std::to_string(c.ks.back() + 2) + "_out.txt"));
    }
}

}  // namespace
