// Every fixed-n type off base 2 and in primorial mode, judged by the GMP
// oracle: bases 3, 5, 6 and 10, one beyond the inverse table's reach and one
// near 2^31 (generalised and doubling chains), and the primorial forms, the
// progressions among them; through the bitmap (a new sieve), the array and
// the fastarray (continued sparse files), each with one, two and three
// threads.  The residues of these families come from the kernel's lanes, a
// block of primes at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fixedn/SameWithThreads.h"
#include "fixedn/SieveRunTestHarness.h"
#include "fixedn/SplitSweep.h"
#include "support/FamilyOracle.h"

namespace {

using namespace SieveRunTestHarness;

struct Kind {
    uint32_t base;
    bool primorial;
};

const std::vector<SieveMode> Codes = {0x1,  0x2,  0x3,  0xA,   0x5,   0xF,  0xB, 0x7, 0x1D,
                                      0x2E, 0x2A, 0x15, 0x3F, 0x200, 0x83, 0x883, 0x1001};

bool doublingAsked(SieveMode code) { return code == 0xA || code == 0x5 || code == 0xF || code == 0xB || code == 0x7; }

// The families of a kind whose numbers are not all divisible by a prime the
// sieve applies, for every code (and its doubling form where it has one).
std::vector<Family> familiesOf(const Kind& kind) {
    std::vector<Family> out;
    for (SieveMode code : Codes) {
        if (kind.primorial) {
            if (code != 0x1001) out.push_back(Family{code | Mode::Primorial, 2, 41, 1, 6000, 3});  // no primorial form
            continue;
        }
        const uint32_t b = kind.base;
        // The catalogue refuses these: 5 divides k.b^n+5, 7 divides k.b^n+7,
        // 3 divides 2k.b^n+3.
        if ((code == 0x83 || code == 0x883) && b % 5 == 0) continue;
        if (code == 0x883 && b % 7 == 0) continue;
        if (code == 0x1001 && b % 3 == 0) continue;
        const int32_t n = b > 1000 ? 3 : 23;
        out.push_back(Family{code, b, n, 500, 6500, 3});
        if (doublingAsked(code)) out.push_back(Family{code | Mode::Doubling, b, n, 500, 6500, 3});
    }
    return out;
}

// The highest of upTo, upTo/3, ... at which the candidates keep survivors,
// and those survivors (an emptied store would end the test process).
// The sieve never applies 2.
int64_t keepingLimit(const Family& family, const std::vector<int64_t>& ks, int64_t from, int64_t upTo,
                     std::vector<int64_t>& expected) {
    for (; upTo > from + 6; upTo = from + (upTo - from) / 3) {
        const std::vector<uint64_t> primes =
            primesBetween(static_cast<uint64_t>(from < 2 ? 2 : from), static_cast<uint64_t>(upTo - 1));
        expected = FamilyOracle::survivors(family, ks, primes);
        if (!expected.empty()) return upTo;
    }
    return 0;
}

// 300 candidates of the family spread over [1, 10^7], far wider than the
// bitmap threshold of the continued runs.
std::vector<int64_t> sparseCandidates(const Family& family) {
    std::mt19937_64 random(family.mode * 7919 + family.base);
    std::vector<int64_t> ks;
    while (ks.size() < 300) {
        const int64_t k = 1 + static_cast<int64_t>(random() % 10000000);
        if (FamilyOracle::isCandidate(family, k)) ks.push_back(k);
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    }
    return ks;
}

// A run with 1, 2 or 3 threads in a place of its own: the file, and whether
// the run said it sieved with threads.  Two threads share the bitmap's
// strikes below the point where the sweep stops paying and take worker
// windows above it; three sweep every bitmap to the run's end.  The windows
// are short, so that these small runs cross many of them.
struct Ran {
    SieveFileContents file;
    bool threaded = false;
};
template <typename Run>
Ran withThreads(unsigned threads, Run run) {
    RunPlace place;
    PrimeWindows::windowCap = 499;
    if (threads == 3) SplitSweep::cacheBits = 0;
    Ran out;
    out.file = run([threads] { options.Threads = threads; });
    PrimeWindows::windowCap = 0;
    SplitSweep::cacheBits = uint64_t{1} << 25;
    out.threaded = place.console().find("Sieving with ") != std::string::npos;
    return out;
}

class EveryBaseTest : public testing::TestWithParam<Kind> {};

TEST_P(EveryBaseTest, EveryTypeEveryStoreMatchesTheOracle) {
    for (const Family& dense : familiesOf(GetParam())) {
        // The bitmap: a new sieve of the dense range.
        std::vector<int64_t> range, expected;
        for (int64_t k = dense.kmin; k <= dense.kmax; ++k)
            if (FamilyOracle::isCandidate(dense, k)) range.push_back(k);
        int64_t upTo = keepingLimit(dense, range, 1, 2500, expected);
        ASSERT_NE(upTo, 0) << describe(dense) << ": choose a family that keeps survivors";
        for (unsigned threads : {1u, 2u, 3u}) {
            const Ran ran = withThreads(threads, [&](auto setThreads) { return runNewHere(dense, upTo, setThreads); });
            const std::string what = describe(dense) + " bitmap, threads " + std::to_string(threads);
            EXPECT_EQ(ran.threaded, threads > 1) << what;
            ASSERT_GE(ran.file.sievedTo, upTo - 1) << what;
            EXPECT_EQ(ran.file.ks, expected) << what;
        }

        // The array (a file sieved to 1) and the fastarray (one sieved to
        // 200,000: the reader expects few strikes).
        Family sparse = dense;
        const std::vector<int64_t> ks = sparseCandidates(sparse);
        sparse.kmin = ks.front();
        sparse.kmax = ks.back();
        for (int64_t from : {int64_t{1}, int64_t{200000}}) {
            upTo = keepingLimit(sparse, ks, from, from == 1 ? 2500 : 250000, expected);
            ASSERT_NE(upTo, 0) << describe(sparse);
            for (unsigned threads : {1u, 2u, 3u}) {
                bool fast = false;
                const Ran ran = withThreads(threads, [&](auto setThreads) {
                    return runContinuedHere(
                        sparse, from, ks, upTo,
                        [&] {
                            options.BitmapThreshold = 100000;
                            setThreads();
                        },
                        [&] { fast = store.isFastArray; });
                });
                const std::string what = describe(sparse) + (fast ? " fastarray" : " array") + " from " +
                                         std::to_string(from) + ", threads " + std::to_string(threads);
                EXPECT_EQ(fast, from != 1) << what;
                EXPECT_EQ(ran.threaded, threads > 1) << what;
                ASSERT_GE(ran.file.sievedTo, upTo - 1) << what;
                EXPECT_EQ(ran.file.ks, expected) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, EveryBaseTest,
                         testing::Values(Kind{3, false}, Kind{5, false}, Kind{6, false}, Kind{10, false},
                                         Kind{300007, false}, Kind{2147483647, false}, Kind{2, true}),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param.primorial ? std::string("Primorial")
                                                         : "Base" + std::to_string(info.param.base);
                         });

}  // namespace
