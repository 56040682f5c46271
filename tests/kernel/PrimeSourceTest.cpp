// The prime generator against a plain sieve (and GMP from 2^54): windows from
// 0 to 2^63, starts at 0, at primes and between them, across the boundaries
// of segments, of their cache-sized parts, of the bucket ring and of the far
// primes' stretches; bulk takes against single ones; the far primes' strikes
// of each build against a plain marking of their multiples.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <latch>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Tables.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeSourceFar.h"
#include "kernel/PrimeSourceSegment.h"

namespace {

// The primes up to 40,000,000 (enough for every window below 1.6e15), sieved
// once.
const std::vector<uint64_t>& divisorPrimes() {
    static const std::vector<uint64_t> primes = [] {
        const uint64_t limit = 40000000;
        std::vector<bool> composite(limit + 1, false);
        std::vector<uint64_t> out;
        for (uint64_t d = 2; d <= limit; ++d) {
            if (composite[d]) continue;
            out.push_back(d);
            for (uint64_t m = d * d; m <= limit; m += d) composite[m] = true;
        }
        return out;
    }();
    return primes;
}

// The odd numbers in (lo, hi] without a prime factor up to bound, by a plain
// sieve of the window (bound 0: every prime up to sqrt(hi), which leaves
// exactly the primes).
std::vector<uint64_t> plainSieve(uint64_t lo, uint64_t hi, uint64_t bound = 0) {
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(hi))) + 1;
    EXPECT_LE(root, divisorPrimes().back()) << "window beyond the oracle's divisors";
    if (bound == 0 || bound > root) bound = root;
    std::vector<bool> keep(hi - lo, true);  // number lo + 1 + i
    for (uint64_t d : divisorPrimes()) {
        if (d > bound) break;
        uint64_t first = std::max(d * d, (lo / d + 1) * d);
        for (uint64_t m = first; m <= hi; m += d) keep[m - lo - 1] = false;
    }
    std::vector<uint64_t> out;
    for (uint64_t i = 0; i < keep.size(); ++i) {
        uint64_t v = lo + 1 + i;
        if (keep[i] && v > 2 && (v & 1)) out.push_back(v);
    }
    return out;
}

// The primes in (lo, hi] by GMP's next-prime, for windows too high for the
// plain sieve.
std::vector<uint64_t> gmpPrimes(uint64_t lo, uint64_t hi) {
    std::vector<uint64_t> out;
    mpz_t v;
    mpz_init(v);
    mpz_set_ui(v, lo);
    for (mpz_nextprime(v, v); mpz_cmp_ui(v, hi) <= 0; mpz_nextprime(v, v)) out.push_back(mpz_get_ui(v));
    mpz_clear(v);
    return out;
}

std::vector<uint64_t> take(int64_t s, uint64_t hi) {
    PrimeSource::start(s);
    std::vector<uint64_t> out;
    for (uint64_t v = PrimeSource::next(); v <= hi; v = PrimeSource::next()) out.push_back(v);
    return out;
}

// Every test runs on each build of the segment steps the processor runs.
class PrimeSourceTest : public ::testing::TestWithParam<PrimeSource::Steps> {
protected:
    void SetUp() override {
        Tables::build();
        PrimeSource::init();
        if (!PrimeSource::useSteps(GetParam())) GTEST_SKIP() << "processor lacks this build's instructions";
    }
    void TearDown() override { PrimeSource::useSteps(PrimeSource::bestSteps()); }
};

// The far strikes of the build under test (the fixture skips the builds the
// processor lacks).
PrimeSource::Far::StrikeStretch farStrikes() {
    return ::testing::TestWithParam<PrimeSource::Steps>::GetParam() == PrimeSource::Steps::Avx512
               ? PrimeSource::Far::strikeStretchAvx512
               : PrimeSource::Far::strikeStretchPortable;
}

std::string stepsName(const ::testing::TestParamInfo<PrimeSource::Steps>& info) {
    static const char* const names[] = {"Portable", "Avx2", "Avx512"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, PrimeSourceTest,
                         ::testing::Values(PrimeSource::Steps::Portable, PrimeSource::Steps::Avx2,
                                           PrimeSource::Steps::Avx512),
                         stepsName);

TEST_P(PrimeSourceTest, FromZeroGivesThePrimesFromThree) {
    PrimeSource::start(0);
    uint64_t first[] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67};
    for (uint64_t expected : first) EXPECT_EQ(PrimeSource::next(), expected);
    EXPECT_EQ(take(0, 1000000), plainSieve(0, 1000000));
    EXPECT_EQ(take(0, 1000000).size(), 78497u);
    // pi(10^8) - 1 over 381 segments: every strike plan has wrapped many times.
    PrimeSource::start(0);
    size_t count = 0;
    while (PrimeSource::next() < 100000000) ++count;
    EXPECT_EQ(count, 5761454u);
    EXPECT_EQ(take(1, 100).front(), 3u);
    EXPECT_EQ(take(2, 100).front(), 3u);
}

TEST_P(PrimeSourceTest, StartAtAPrimeGivesTheNextOne) {
    mpz_t v;
    mpz_init(v);
    for (int64_t s : {int64_t{37}, int64_t{3}, int64_t{61}, int64_t{109873}, int64_t{262139},
                      int64_t{1000000007}, int64_t{12072076103}}) {
        PrimeSource::start(s);
        mpz_set_si(v, s);
        mpz_nextprime(v, v);
        EXPECT_EQ(PrimeSource::next(), mpz_get_ui(v)) << s;
    }
    mpz_clear(v);
    PrimeSource::start(37);
    EXPECT_EQ(PrimeSource::next(), 41u);
}

TEST_P(PrimeSourceTest, CrossesSegmentBoundariesWithoutGapsOrRepeats) {
    for (int64_t boundary : {int64_t{262144}, int64_t{3} * 262144, int64_t{1000} * 262144,
                             int64_t{38146} * 262144}) {
        for (int64_t s : {boundary - 1, boundary - 2, boundary - 300, boundary}) {
            uint64_t hi = static_cast<uint64_t>(boundary) + 300000;
            EXPECT_EQ(take(s, hi), plainSieve(static_cast<uint64_t>(s), hi)) << s;
        }
    }
    PrimeSource::start(262143);
    EXPECT_EQ(PrimeSource::next(), 262147u);
}

// Bulk takes of every length (0 included) mixed with single ones hand out
// the same sequence as single ones alone, across segment boundaries.
TEST_P(PrimeSourceTest, BulkTakesInterleaveWithSingleOnes) {
    for (int64_t s : {int64_t{0}, int64_t{3} * 262144 - 20000, int64_t{1000000000000} - 10000}) {
        PrimeSource::start(s);
        std::vector<uint64_t> want(25000);
        for (uint64_t& v : want) v = PrimeSource::next();
        ASSERT_GT(want.back(), static_cast<uint64_t>(s / 262144 + 1) * 262144) << "the run crosses a segment";
        PrimeSource::start(s);
        std::vector<uint64_t> got;
        std::mt19937 rng(7);
        while (got.size() < want.size()) {
            if (rng() % 3 == 0) {
                got.push_back(PrimeSource::next());
                continue;
            }
            const size_t count = rng() % 40;
            std::vector<uint64_t> bulk(count);
            ASSERT_EQ(PrimeSource::take(bulk.data(), count, UINT64_MAX), count);
            got.insert(got.end(), bulk.begin(), bulk.end());
        }
        got.resize(want.size());
        EXPECT_EQ(got, want) << s;
    }
}

// A bulk take stops before the first prime at or above the limit (the limit
// on a prime or between two, at the first prime, at and just past a segment's
// end, where nothing of the next segment is below it) and leaves it for
// next(); one that ends on its count stops there.
TEST_P(PrimeSourceTest, BulkTakeStopsBelowTheLimitAndLeavesThatPrime) {
    const uint64_t edge = 8 * PrimeSource::segmentSpan();
    const auto s = static_cast<int64_t>(edge - 3000);
    PrimeSource::start(s);
    std::vector<uint64_t> want(600);
    for (uint64_t& v : want) v = PrimeSource::next();
    const auto check = [&](uint64_t limit, size_t count) {
        const size_t below = static_cast<size_t>(std::lower_bound(want.begin(), want.end(), limit) - want.begin());
        if (count == SIZE_MAX) count = below;
        PrimeSource::start(s);
        std::vector<uint64_t> bulk(count, 0);
        const size_t n = PrimeSource::take(bulk.data(), count, limit);
        ASSERT_EQ(n, std::min(count, below)) << limit << " " << count;
        EXPECT_TRUE(std::equal(bulk.begin(), bulk.begin() + static_cast<std::ptrdiff_t>(n), want.begin()));
        EXPECT_EQ(PrimeSource::next(), want[n]) << limit << " " << count;
        uint64_t one = 0;
        if (n == below) {
            EXPECT_EQ(PrimeSource::take(&one, 1, limit), size_t{0});
        }
    };
    const size_t boundary = static_cast<size_t>(std::upper_bound(want.begin(), want.end(), edge) - want.begin());
    for (size_t at : {size_t{0}, size_t{1}, size_t{9}, size_t{40}, boundary, boundary + 1, size_t{500}})
        for (uint64_t limit : {want[at], want[at] - 1, want[at - (at > 0)] + 1})
            for (size_t count : {SIZE_MAX, size_t{599}}) {
                check(limit, count);
                if (count == SIZE_MAX) check(limit, std::lower_bound(want.begin(), want.end(), limit) - want.begin() + 1);
            }
    for (uint64_t limit : {edge - 1, edge, edge + 1, edge + 2, edge + 31})
        for (size_t count : {SIZE_MAX, size_t{599}}) check(limit, count);
}


// Windows across the range, each started at a prime, just after one, between
// two and before one; from 2^54 on the far primes strike (about 0.6% of the
// integers there have every prime factor above 2^27 and are not prime); the
// ones near 2^62 and 2^63 pass the stretch where the sieve's survivors are
// confirmed one by one, and run past 2^63.
TEST_P(PrimeSourceTest, WindowsAcrossTheRangeHoldExactlyThePrimes) {
    struct Window {
        uint64_t lo;
        uint64_t width;
        bool gmp;
    };
    const Window windows[] = {
        {0, 3000000, false},
        {(uint64_t{1} << 32) - 1500000, 3000000, false},
        {109883ULL * 109883ULL - 1500000, 3000000, false},  // where composites used to pass
        {1000000000000ULL - 1500000, 3000000, false},
        {1000000000000000ULL - 1500000, 3000000, false},
        // Where the first sieving prime from the helper's second segment joins.
        {PrimeSource::Segment::Span * PrimeSource::Segment::Span - 1500000, 3000000, false},
        {(uint64_t{1} << 54) - 20000, 40000, true},  // where the far primes start to strike
        {100000000000000000ULL - 20000, 40000, true},
        {1000000000000000000ULL - 20000, 40000, true},
        {4000000000000000000ULL - 20000, 40000, true},
        {PrimeSource::Segment::SievedBound - 20000, 40000, true},  // where confirmation starts
        {uint64_t{INT64_MAX} - 20000, 40000, true},
        // Back low after the helper has moved on: it starts from its first segment again.
        {1000000000000ULL + 7, 3000000, false},
    };
    for (const Window& w : windows) {
        const std::vector<uint64_t> primes =
            w.gmp ? gmpPrimes(w.lo, w.lo + w.width) : plainSieve(w.lo, w.lo + w.width);
        ASSERT_GT(primes.size(), 10u);
        EXPECT_EQ(take(static_cast<int64_t>(w.lo), w.lo + w.width), primes) << w.lo;
        // A start at a prime, just after it, and just before the next one.
        // (Near the top, where a start puts millions of sieving primes to
        // work, one of each, with the best build only: the positioning is
        // the same code in every build.)
        if (w.gmp && GetParam() != PrimeSource::bestSteps()) continue;
        for (size_t i : {size_t{3}, primes.size() / 2}) {
            if (w.gmp && i == 3) continue;
            for (uint64_t s : {primes[i], primes[i] + 1, primes[i + 1] - 1}) {
                if (s > uint64_t{INT64_MAX}) continue;  // past the last start a caller can make
                PrimeSource::start(static_cast<int64_t>(s));
                EXPECT_EQ(PrimeSource::next(), primes[i + 1]) << s;
                EXPECT_EQ(PrimeSource::next(), primes[i + 2]) << s;
            }
        }
    }
}

// The segment's boundary, the boundaries of its parts, and at 10^15 (where
// the largest sieving primes wait in buckets) a run over three segments.
TEST_P(PrimeSourceTest, CrossesPartAndBucketBoundaries) {
    using PrimeSource::Segment::PartBytes;
    using PrimeSource::Segment::Span;
    const uint64_t part = 30 * uint64_t{PartBytes};
    for (uint64_t boundary : {part, 3 * part, Span - part, 7 * Span + 5 * part}) {
        for (uint64_t s : {boundary - 1, boundary - 2, boundary - 300, boundary}) {
            const uint64_t hi = boundary + 200000;
            EXPECT_EQ(take(static_cast<int64_t>(s), hi), plainSieve(s, hi)) << s;
        }
    }
    const uint64_t top = (1000000000000000ULL / Span + 1) * Span;  // a segment boundary
    const uint64_t lo = top - 2 * Span - 1000, hi = top + Span / 2;
    EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi));
}

// Where one strike loop hands over to the next: the last prime below each
// limit and the first at or above it, from just below its square (its first
// strike) over a segment's length (so across a segment boundary and every
// part boundary).
TEST_P(PrimeSourceTest, EachStrikeLoopTakesOverAtItsLimit) {
    namespace S = PrimeSource::Segment;
    const std::vector<uint64_t>& primes = divisorPrimes();
    for (uint64_t limit : {uint64_t{S::FirstSievingPrime}, uint64_t{S::PartLimit}, uint64_t{S::StreamLimit},
                           uint64_t{S::Bytes}, uint64_t{S::SmallLimit}}) {
        const auto above = std::lower_bound(primes.begin(), primes.end(), limit);
        for (uint64_t p : {above[-1], above[0]}) {
            const uint64_t lo = p * p - 1000, hi = lo + S::Span;
            EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi)) << p;
        }
    }
}

// The far primes' stretches: the short one from a start's segment, the full
// ones after it, a start inside the stretch at hand (its mask serves again),
// one before it and one after it; windows across each boundary against GMP.
// Near 10^18 the far primes reach 10^9.  With the best build only: the
// stretches are the same code in every build, and each build's strikes are
// checked below.
TEST_P(PrimeSourceTest, FarStretchesFollowOneAnother) {
    if (GetParam() != PrimeSource::bestSteps()) GTEST_SKIP() << "the best build covers it";
    using PrimeSource::Segment::FarSegments;
    using PrimeSource::Segment::Span;
    using PrimeSource::Segment::StartFarSegments;
    const uint64_t first = 1000000000000000000ULL / Span;  // the start's segment
    const uint64_t s = first * Span + 12345;
    PrimeSource::start(static_cast<int64_t>(s));
    uint64_t v = PrimeSource::next();
    for (uint64_t boundary : {(first + StartFarSegments) * Span, (first + StartFarSegments + FarSegments) * Span}) {
        while (v <= boundary - 20000) v = PrimeSource::next();
        std::vector<uint64_t> got;
        for (; v <= boundary + 20000; v = PrimeSource::next()) got.push_back(v);
        EXPECT_EQ(got, gmpPrimes(boundary - 20000, boundary + 20000)) << boundary;
    }
    for (uint64_t lo : {(first + 10) * Span - 20000, (first + 20) * Span + 5, (first - 3) * Span - 20000,
                        (first + 100) * Span + 7}) {
        EXPECT_EQ(take(static_cast<int64_t>(lo), lo + 40000), gmpPrimes(lo, lo + 40000)) << lo;
    }
}

// Each build's far strikes on a whole stretch near 10^18 against a plain
// marking of the multiples p*m (m coprime to 30) of the same primes: those
// from just below 2^27 to 2^27 + 2*10^6 (each strikes about twice), the ones
// above top left out.
TEST_P(PrimeSourceTest, FarStrikesMarkEveryMultipleOfTheFarPrimes) {
    namespace W = PrimeSource::Wheel;
    const uint64_t firstByte = PrimeSource::Segment::FarFirstByte;
    const uint64_t hi = (uint64_t{1} << 27) + 2000000;
    const std::vector<uint64_t> far = plainSieve(30 * firstByte, hi);
    std::vector<uint8_t> bitmap((hi / 30 - firstByte) / 8 * 8 + 16, 0);
    for (uint64_t p : far) bitmap[p / 30 - firstByte] |= static_cast<uint8_t>(1u << W::bitOf(p % 30));
    const uint64_t top = far[far.size() * 3 / 4];
    const uint64_t stretchByte = 1000000000000000000ULL / 30 + 7;
    const uint64_t bytes = uint64_t{PrimeSource::Segment::FarSegments} * PrimeSource::Segment::Bytes;
    const uint64_t start = 30 * stretchByte, end = start + 30 * bytes;
    std::vector<uint8_t> want(bytes, 0xFF);
    for (uint64_t p : far) {
        if (p > top) break;
        for (uint64_t m = (start + p - 1) / p; p * m < end; ++m)
            if (std::gcd(m, uint64_t{30}) == 1) want[(p * m - start) / 30] &= static_cast<uint8_t>(~(1u << W::bitOf(p * m % 30)));
    }
    std::vector<uint8_t> mask(bytes, 0xFF);
    farStrikes()({bitmap.data(), firstByte, bitmap.size() / 8, top, stretchByte, mask.data(), bytes});
    EXPECT_EQ(mask, want);
    EXPECT_GT(bytes - static_cast<uint64_t>(std::count(want.begin(), want.end(), 0xFF)), 150000u);
}

// The quotient from the reciprocal is one off either way when the stretch
// starts just below or just above a multiple p*m0 (m0 coprime to 30): one
// prime at a time, 400 such starts near 10^18 (for primes below 10^6 the
// rounding reaches 2^-11 there, far above the distance to the multiple).
TEST_P(PrimeSourceTest, FarStrikesStartJustBelowAndAboveAMultiple) {
    namespace W = PrimeSource::Wheel;
    const std::vector<uint64_t> primes = plainSieve(1u << 17, 1000000);
    const uint64_t bytes = 1u << 16;
    std::vector<uint8_t> mask(bytes), want(bytes);
    int struck = 0;
    for (size_t i = 0; i < 200; ++i) {
        const uint64_t p = primes[i * (primes.size() / 200)];
        uint64_t m0 = 1000000000000000000ULL / p;
        while (std::gcd(m0, uint64_t{30}) != 1) ++m0;
        const uint64_t rho = p * m0 % 30;
        const uint64_t firstByte = p / 240 * 8;
        uint8_t bitmap[8] = {};
        bitmap[p / 30 - firstByte] = static_cast<uint8_t>(1u << W::bitOf(p % 30));
        for (uint64_t start : {p * m0 - rho, p * m0 + 30 - rho}) {
            std::fill(want.begin(), want.end(), 0xFF);
            for (uint64_t m = (start + p - 1) / p; p * m < start + 30 * bytes; ++m)
                if (std::gcd(m, uint64_t{30}) == 1)
                    want[(p * m - start) / 30] &= static_cast<uint8_t>(~(1u << W::bitOf(p * m % 30)));
            std::fill(mask.begin(), mask.end(), 0xFF);
            farStrikes()({bitmap, firstByte, 1, p, start / 30, mask.data(), bytes});
            EXPECT_EQ(mask, want) << p << " from " << start;
            struck += mask != std::vector<uint8_t>(bytes, 0xFF);
        }
    }
    EXPECT_GT(struck, 300);
}

TEST_P(PrimeSourceTest, ValuesFarAboveTheTableOfSievingPrimesArePrime) {
    for (uint64_t lo : {uint64_t{10000000000}, uint64_t{12074273689} - 1000000, uint64_t{240000000000000}}) {
        uint64_t hi = lo + 1000000;
        EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi)) << lo;
    }
}

// Each thread drives a generator of its own: two threads, released together,
// run different windows (one with bucketed primes) several times over while
// the main thread's generator stands in the middle of a third; each agrees
// with the plain sieve, and the main thread goes on where it stood.
TEST_P(PrimeSourceTest, ThreadsRunGeneratorsOfTheirOwn) {
    const uint64_t los[2] = {1000000000000ULL - 1500000, 1000000000000000ULL - 1500000};
    const uint64_t width = 3000000;
    std::vector<uint64_t> expected[2], got[2][3];
    for (int t = 0; t < 2; ++t) expected[t] = plainSieve(los[t], los[t] + width);
    const std::vector<uint64_t> mine = plainSieve(5000000000ULL, 5000000000ULL + width);
    PrimeSource::start(5000000000LL);
    std::vector<uint64_t> mineGot;
    for (size_t i = 0; i < mine.size() / 2; ++i) mineGot.push_back(PrimeSource::next());

    const PrimeSource::Steps steps = GetParam();
    std::latch ready(2);
    auto run = [&](int t) {
        PrimeSource::init();
        const bool used = PrimeSource::useSteps(steps);
        ready.arrive_and_wait();
        if (!used) return;
        for (std::vector<uint64_t>& out : got[t]) out = take(static_cast<int64_t>(los[t]), los[t] + width);
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    for (int t = 0; t < 2; ++t)
        for (const std::vector<uint64_t>& out : got[t]) EXPECT_EQ(out, expected[t]) << los[t];
    for (uint64_t v = PrimeSource::next(); v <= 5000000000ULL + width; v = PrimeSource::next()) mineGot.push_back(v);
    EXPECT_EQ(mineGot, mine);
}

// The bucketed primes keep striking after the ring of buckets has wrapped
// around: a long run from 10^15 against the plain sieve at its end.  The
// buckets lie outside the segment steps: one build is enough.
class PrimeSourceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tables::build();
        PrimeSource::init();
    }
};

TEST_F(PrimeSourceRunTest, ExtendedPrimesKeepStrikingOverMoreSegmentsThanTheyJump) {
    uint64_t lo = 10000000000000ULL, hi = lo + 40 * 262144ULL;
    EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi));
    // Above the square of the last prime of the former extended list.
    lo = 250000000000000ULL;
    hi = lo + 1000000;
    EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi));
}

TEST_F(PrimeSourceRunTest, BucketsKeepStrikingAfterTheRingWraps) {
    using PrimeSource::Segment::Ring;
    using PrimeSource::Segment::Span;
    const uint64_t lo = 1000000000000000ULL, end = lo + (Ring + 3) * Span;
    PrimeSource::start(static_cast<int64_t>(lo));
    uint64_t v = PrimeSource::next();
    while (v <= end - 2000000) v = PrimeSource::next();
    std::vector<uint64_t> got;
    for (; v <= end; v = PrimeSource::next()) got.push_back(v);
    const std::vector<uint64_t> primes = plainSieve(end - 2000000, end);
    EXPECT_EQ(got, primes);
}

TEST_P(PrimeSourceTest, ValuesCrossTheOldBoundOfTheExtendedList) {
    // From below the bound where an extended list of sieving primes used to
    // switch on, and from below the first prime.
    uint64_t lo = 12071976129ULL - 500000, hi = 12074273689ULL + 500000;
    EXPECT_EQ(take(static_cast<int64_t>(lo), hi), plainSieve(lo, hi));
    EXPECT_EQ(take(-5, 10), (std::vector<uint64_t>{3, 5, 7}));
}

}  // namespace
