// Fixed-k files on every store the reader can choose: a file continued with a
// bitmap threshold below its range is held as an array or a fastarray, and
// the run must write what the bitmap run writes (file, header, Cribler.del,
// closing count) with one, two and three threads, and keep exactly the n
// that the oracle keeps.  Every form: k.b^n+-1 in bases 2, 3, 10 and 12
// (base 2 is the fixed-k driver's), b^n+-k, k# and product k; continued from
// below the driver's first phase, and across 2^32 with a prime there that
// strikes one of the n (and the log, which starts above 10^6).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixedk/FixedKHarness.h"
#include "fixedn/SameWithThreads.h"

namespace {

using namespace FixedKHarness;
using SameWithThreads::expectSame;
using SameWithThreads::Written;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;

enum class Kind { Bitmap, Array, FastArray };

struct Continued {
    FixedKFamily family;
    int64_t sievedTo;
    std::vector<int64_t> ns;
    int64_t upTo;
};

// The threshold that makes the reader choose the kind for ns: the array's
// leaves no room for a fastarray, the fastarray's is just below the range.
int64_t thresholdFor(Kind kind, const std::vector<int64_t>& ns) {
    switch (kind) {
        case Kind::Bitmap: return StandardBitmapThreshold;
        case Kind::Array: return 1;
        case Kind::FastArray: return ns.back() - ns.front() - 1;
    }
    return 0;
}

const char* said(Kind kind) {
    switch (kind) {
        case Kind::Bitmap: return "using bitmap";
        case Kind::Array: return "using array";
        case Kind::FastArray: return "using fastarray";
    }
    return "";
}

struct Outcome : Written {
    int64_t sievedTo = 0;
    std::vector<int64_t> ns;
};

Outcome run(const Continued& c, Kind kind, unsigned threads) {
    RunPlace place;
    const FixedKFile file = runContinuedHere(c.family, c.sievedTo, c.ns, c.upTo, [&] {
        options.BitmapThreshold = thresholdFor(kind, c.ns);
        options.Threads = threads;
        options.logRemoved = true;
    });
    Outcome out;
    const std::string console = place.console();
    EXPECT_NE(console.find(said(kind)), std::string::npos) << describe(c.family) << "\n" << console;
    static_cast<Written&>(out) = SameWithThreads::collect(place);
    out.threaded = console.find("Sieving with ") != std::string::npos;
    out.sievedTo = file.sievedTo;
    out.ns = file.ns;
    return out;
}

// Few enough n for a fastarray within a budget of range / 8 bytes (16 bytes
// a slot, under 2/3 full): every step-th survivor, and `keep` always.
std::vector<int64_t> thinned(const std::vector<int64_t>& ns, int64_t keep = -1) {
    const size_t step = ns.size() * 220 / static_cast<size_t>(ns.back() - ns.front()) + 1;
    std::vector<int64_t> out;
    for (size_t i = 0; i < ns.size(); ++i)
        if (i % step == 0 || ns[i] == keep) out.push_back(ns[i]);
    return out;
}

void expectEveryStoreAgrees(const Continued& c) {
    const Outcome reference = run(c, Kind::Bitmap, 1);
    ASSERT_GE(reference.sievedTo, c.upTo - 1) << describe(c.family);
    const auto primes = SieveRunTestHarness::primesBetween(static_cast<uint64_t>(c.sievedTo),
                                                           static_cast<uint64_t>(reference.sievedTo));
    EXPECT_EQ(reference.ns, FamilyOracle::survivors(c.family, c.ns, primes)) << describe(c.family);
    ASSERT_LT(reference.ns.size(), c.ns.size()) << describe(c.family) << ": nothing was struck";
    for (Kind kind : {Kind::Bitmap, Kind::Array, Kind::FastArray})
        for (unsigned threads : {1u, 2u, 3u}) {
            if (kind == Kind::Bitmap && threads == 1) continue;
            expectSame(run(c, kind, threads), reference,
                       describe(c.family) + " " + said(kind) + ", threads " + std::to_string(threads), threads > 1);
        }
}

using FixedKStoresTest = SameWithThreads::ShortWindows<300000>;

TEST_F(FixedKStoresTest, EveryFormContinuedFromBelowTheFirstPhase) {
    const std::vector<FixedKFamily> families = {
        {Plus, 2, 3, {}, 1, 20000},       {Minus, 2, 5, {}, 1, 20000},        // the fixed-k driver
        {Plus, 3, 2, {}, 1, 20000},       {Minus, 10, 2, {}, 1, 20000},
        {Plus, 12, 5, {}, 1, 20000},      {PowerPlus, 2, 7, {}, 1, 20000},
        {PowerMinus, 3, 4, {}, 1, 20000}, {PowerPlus, 10, 3, {}, 1, 20000},
        {PowerMinus, 12, 7, {}, 1, 20000},
        {Plus | Mode::Primorial, 2, 13, {}, 1, 20000},                      // k#
        {Minus | Mode::Primorial, 2, 1, {3, 5, 7}, 1, 20000},               // product k
    };
    for (const FixedKFamily& family : families) {
        const std::vector<int64_t> ns = FamilyOracle::survivors(family, 500);
        ASSERT_GT(ns.size(), 1000u) << describe(family);
        expectEveryStoreAgrees({family, 500, thinned(ns), 200000});
    }
}

TEST_F(FixedKStoresTest, EveryFormContinuedAcrossTwoToThe32) {
    const uint64_t two32 = uint64_t{1} << 32;
    const uint64_t q = SieveRunTestHarness::primesBetween(two32, two32 + 1000).front();
    for (auto [mode, base] : std::vector<std::pair<SieveMode, uint32_t>>{
             {Plus, 2}, {Minus, 3}, {PowerPlus, 10}, {PowerMinus, 12}, {Plus | Mode::Primorial, 2}}) {
        NearTwo32 c = familyStruckBy(q, mode & ~Mode::Primorial, base);
        if (mode & Mode::Primorial) {
            c.family.mode = mode;  // the same number, k as a product of one factor
            c.family.kFactors = {static_cast<uint64_t>(c.family.k)};
        }
        c.family.nmin = 0;
        c.family.nmax = c.n0 + 20000;
        const std::vector<int64_t> ns = thinned(FamilyOracle::candidates(c.family), c.n0);
        expectEveryStoreAgrees({c.family, static_cast<int64_t>(two32 - 3000), ns, static_cast<int64_t>(two32 + 3000)});
    }
}

}  // namespace
