// The worker windows: every prime between the start and the limit reaches
// the work exactly once, in windows that come back in order with the right
// counts, and the last window names the first prime at or above the limit.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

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

TEST(PrimeWindowsTest, ABreakStopsTheWaitForAWindow) {
    PrimeWindows::Pipeline pipeline;
    ASSERT_TRUE(pipeline.start(1000000000000, 2000000000000, 1, slowWork, [](uint64_t) { return uint64_t{1} << 30; }));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(pipeline.take([&] { return std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(300); }),
              nullptr);
    EXPECT_TRUE(pipeline.gaveUp());
    EXPECT_FALSE(pipeline.failed());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    pipeline.stop();
}

TEST(PrimeWindowsTest, StopsWithWindowsLeft) {
    PrimeWindows::Pipeline pipeline;
    ASSERT_TRUE(pipeline.start(0, uint64_t{1} << 40, 2, everyPrime, shortWindows));
    ASSERT_NE(pipeline.take(), nullptr);
    pipeline.stop();  // must not hang on the workers waiting for room
}

}  // namespace
