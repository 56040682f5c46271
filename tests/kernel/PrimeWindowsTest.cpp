// The worker windows: every prime between the start and the limit reaches
// the work exactly once, in windows that come back in order with the right
// counts, and the last window names the first prime at or above the limit.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"

namespace {

// Every prime is an event; a = its index in the window.
void everyPrime(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    for (size_t i = 0; i < count; ++i) out.events.push_back({primes[i], first + i, first + i, 0});
}

uint64_t shortWindows(uint64_t) { return 50000; }

std::vector<uint64_t> plainPrimes(uint64_t above, uint64_t below) {
    std::vector<bool> composite(below - above, false);
    std::vector<uint64_t> out;
    for (uint64_t q = 2; q * q < below; ++q)
        for (uint64_t m = std::max(q * q, (above / q + 1) * q); m < below; m += q) composite[m - above] = true;
    for (uint64_t x = std::max<uint64_t>(above + 1, 3); x < below; ++x)
        if (!composite[x - above] && (x & 1)) out.push_back(x);
    return out;
}

TEST(PrimeWindowsTest, EveryPrimeOnceInOrderWithAnyThreadCount) {
    struct Case {
        uint64_t start, limit;
    };
    for (const Case& c : {Case{0, 300000}, Case{1000000000000, 1000000400000}, Case{(uint64_t{1} << 32) - 70000, (uint64_t{1} << 32) + 70001}}) {
        const std::vector<uint64_t> expected = plainPrimes(c.start, c.limit);
        for (unsigned threads : {1u, 2u, 3u}) {
            PrimeWindows::Pipeline pipeline;
            ASSERT_TRUE(pipeline.start(c.start, c.limit, threads, everyPrime, shortWindows));
            std::vector<uint64_t> seen;
            uint64_t lo = c.start, after = 0;
            bool last = false;
            while (const PrimeWindows::Window* w = pipeline.take()) {
                ASSERT_FALSE(last) << "a window after the last";
                EXPECT_EQ(w->lo, lo);
                EXPECT_EQ(w->count, w->events.size());
                for (const PrimeWindows::Event& e : w->events) {
                    EXPECT_EQ(e.local, e.a);
                    EXPECT_GT(e.p, w->lo);
                    EXPECT_LE(e.p, w->hi);
                    seen.push_back(e.p);
                }
                if (w->count != 0) {
                    EXPECT_EQ(w->first, w->events.front().p);
                }
                lo = w->hi;
                after = w->after;
                last = w->last;
            }
            EXPECT_TRUE(last);
            EXPECT_EQ(seen, expected) << c.start << " threads " << threads;
            // The first prime at or above the limit.
            PrimeSource::start(static_cast<int64_t>(c.limit - 1));
            EXPECT_EQ(after, PrimeSource::next());
        }
    }
}

// Every 1024th prime of the run is an event.
void sampledPrimes(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    for (size_t i = 0; i < count; ++i)
        if ((first + i) % 1024 == 0) out.events.push_back({primes[i], first + i, 0, 0});
}

// Windows of a segment or more end where the generator's segments do (but
// the last), and still hold every prime with its index.
TEST(PrimeWindowsTest, LongWindowsEndOnSegmentEnds) {
    const uint64_t span = PrimeSource::segmentSpan();
    const uint64_t start = 1000000000000 - 1000003, limit = start + 3 * span + 12345;
    const std::vector<uint64_t> expected = plainPrimes(start, limit);
    for (unsigned threads : {1u, 2u}) {
        PrimeWindows::Pipeline pipeline;
        ASSERT_TRUE(pipeline.start(start, limit, threads, sampledPrimes, [](uint64_t) {
            return PrimeSource::segmentSpan() * 12;  // shrunk near the limit to 1.5 segments
        }));
        uint64_t base = 0, windows = 0;
        bool last = false;
        while (const PrimeWindows::Window* w = pipeline.take()) {
            ++windows;
            last = w->last;
            if (!last) {
                EXPECT_EQ(w->hi % span, 0u) << w->lo;
            }
            ASSERT_LE(base + w->count, expected.size());
            if (w->count != 0) {
                EXPECT_EQ(w->first, expected[base]);
            }
            for (const PrimeWindows::Event& e : w->events) EXPECT_EQ(e.p, expected[base + e.local]);
            base += w->count;
        }
        EXPECT_TRUE(last);
        EXPECT_GE(windows, 2u);
        EXPECT_EQ(base, expected.size()) << "threads " << threads;
    }
}

// Each call of the work leaves one event: the index of its first prime, how
// many it had and a hash of them in order.
uint64_t hashOf(const uint64_t* primes, size_t count) {
    uint64_t h = 0;
    for (size_t i = 0; i < count; ++i) h = (h ^ primes[i]) * 0x100000001B3ull;
    return h;
}
void hashedPrimes(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    out.events.push_back({primes[0], first, hashOf(primes, count), count});
}

// Deep down the workers sieve as a team: from a start just below a segment's
// end over the next segment and into the one after, where the far primes'
// second stretch begins (deep enough for far primes from 10^17 on; above
// 10^18, where a stretch takes a second, into the next segment only; at
// 10^12 over seven, where the members' copies serve again), the
// windows hold exactly the primes of one generator placed at the start, for
// two and three members, each build of the steps, windows of a part of a
// segment and cut short (all of these at 10^12 and 10^17, one each deeper,
// where placing takes a second).  At 10^12 the team is made to sieve.
class PrimeWindowsTeamTest : public testing::TestWithParam<uint64_t> {
protected:
    void TearDown() override {
        PrimeWindows::teamDepth = PrimeWindows::DefaultTeamDepth;
        PrimeWindows::windowCap = 0;
        PrimeWindows::workerSteps.reset();
    }
};
INSTANTIATE_TEST_SUITE_P(Depths, PrimeWindowsTeamTest,
                         testing::Values(1000000000000ull, 100000000000000000ull, 1000000000000000000ull,
                                         4000000000000000000ull, (uint64_t{1} << 62) - 3 * 31457280ull));

TEST_P(PrimeWindowsTeamTest, HandsOutThePrimesOfOneGenerator) {
    PrimeWindows::teamDepth = 1000000000000;
    const uint64_t span = PrimeSource::segmentSpan();
    const uint64_t segments = GetParam() > 1000000000000000000 ? 1 : GetParam() < 100000000000000000 ? 7 : 2;
    const uint64_t start = (GetParam() / span + 1) * span - 1000, limit = (GetParam() / span + segments) * span + 1000000;
    PrimeSource::init();
    PrimeSource::start(static_cast<int64_t>(start));
    std::vector<uint64_t> expected(4096);
    expected.resize(PrimeSource::take(expected.data(), expected.size(), UINT64_MAX));
    for (size_t n = expected.size(); expected.back() < limit;) {
        expected.resize(n + 4096);
        n += PrimeSource::take(expected.data() + n, 4096, UINT64_MAX);
        expected.resize(n);
    }
    const uint64_t after = *std::lower_bound(expected.begin(), expected.end(), limit);
    expected.resize(static_cast<size_t>(std::lower_bound(expected.begin(), expected.end(), limit) - expected.begin()));
    struct Case {
        unsigned threads;
        PrimeSource::Steps steps;
        uint64_t cap;
    };
    std::vector<Case> cases = {{2, PrimeSource::Steps::Portable, 0}, {3, PrimeSource::Steps::Avx2, 7000000},
                               {2, PrimeSource::Steps::Avx2, 0}, {3, PrimeSource::Steps::Portable, 7000000}};
    if (GetParam() > 100000000000000000)
        cases = {cases[GetParam() == 1000000000000000000 ? 1 : GetParam() == 4000000000000000000 ? 3 : 2]};
    for (const Case& c : cases) {
        PrimeWindows::workerSteps = c.steps;
        if (!PrimeSource::useSteps(c.steps)) continue;  // the processor lacks it
        PrimeSource::useSteps(PrimeSource::bestSteps());
        PrimeWindows::windowCap = c.cap;
        PrimeWindows::Pipeline pipeline;
        ASSERT_TRUE(pipeline.start(start, limit, c.threads, hashedPrimes, shortWindows));
        EXPECT_TRUE(pipeline.team());
        uint64_t base = 0, lo = start, windows = 0;
        bool last = false;
        while (const PrimeWindows::Window* w = pipeline.take()) {
            ASSERT_FALSE(last) << "a window after the last";
            ++windows;
            EXPECT_EQ(w->lo, lo);
            lo = w->hi;
            last = w->last;
            ASSERT_LE(base + w->count, expected.size());
            if (w->count != 0) {
                EXPECT_EQ(w->first, expected[base]);
            }
            uint64_t counted = 0;
            for (const PrimeWindows::Event& e : w->events) {
                ASSERT_EQ(e.local, counted);
                ASSERT_EQ(e.a, hashOf(expected.data() + base + e.local, e.b)) << "window " << w->sequence;
                counted += e.b;
            }
            EXPECT_EQ(counted, w->count);
            base += w->count;
            if (last) {
                EXPECT_EQ(w->hi, limit - 1);
                EXPECT_EQ(w->after, after);
            }
        }
        EXPECT_TRUE(last);
        EXPECT_EQ(base, expected.size()) << c.threads << " threads";
        // The start's and the limit's windows, and a part (cut in two at least) of each segment between.
        EXPECT_GE(windows, 2 + (segments - 1) * c.threads * (c.cap == 0 ? 1 : 2));
    }
}

// The workers of a run lowered to the idle policy run at it too.
std::atomic<int> workerPolicy = -1;
void notePolicy(const uint64_t*, size_t, uint64_t, PrimeWindows::Window&) { workerPolicy = sched_getscheduler(0); }

TEST(PrimeWindowsTest, WorkersTakeThePolicyOfTheSieveThread) {
    for (int policy : {SCHED_IDLE, SCHED_OTHER}) {
        workerPolicy = -1;
        std::thread sieve([policy] {
            sched_param none{};
            ASSERT_EQ(pthread_setschedparam(pthread_self(), policy, &none), 0);
            PrimeWindows::Pipeline pipeline;
            ASSERT_TRUE(pipeline.start(0, 100000, 2, notePolicy, shortWindows));
            while (pipeline.take() != nullptr) {
            }
        });
        sieve.join();
        EXPECT_EQ(workerPolicy.load(), policy);
    }
}

// A window that takes long to make does not keep a break waiting.
void slowWork(const uint64_t*, size_t, uint64_t, PrimeWindows::Window&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Lone workers (one thread), and a team of two made to sieve at 10^12.
TEST(PrimeWindowsTest, ABreakStopsTheWaitForAWindow) {
    for (unsigned threads : {1u, 2u}) {
        PrimeWindows::teamDepth = 1000000000000;
        PrimeWindows::Pipeline pipeline;
        ASSERT_TRUE(pipeline.start(1000000000000, 2000000000000, threads, slowWork,
                                   [](uint64_t) { return uint64_t{1} << 30; }));
        EXPECT_EQ(pipeline.team(), threads == 2);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(
            pipeline.take([&] { return std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(300); }),
            nullptr);
        EXPECT_TRUE(pipeline.gaveUp());
        EXPECT_FALSE(pipeline.failed());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
        pipeline.stop();
        PrimeWindows::teamDepth = PrimeWindows::DefaultTeamDepth;
    }
}

// Lone workers, and teams of two and three (one waiting at a meeting while
// another waits for room).
TEST(PrimeWindowsTest, StopsWithWindowsLeft) {
    for (unsigned threads : {2u, 3u}) {
        for (uint64_t depth : {uint64_t{100000000000000}, uint64_t{0}}) {
            PrimeWindows::teamDepth = depth;
            PrimeWindows::Pipeline pipeline;
            ASSERT_TRUE(pipeline.start(1000, uint64_t{1} << 40, threads, everyPrime, shortWindows));
            EXPECT_EQ(pipeline.team(), depth == 0);
            ASSERT_NE(pipeline.take(), nullptr);
            pipeline.stop();  // must not hang on the workers waiting for room
            PrimeWindows::teamDepth = PrimeWindows::DefaultTeamDepth;
        }
    }
}

}  // namespace
