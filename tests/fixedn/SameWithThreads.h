// What a run leaves behind (the sieve file, Cribler.del, the console's
// closing count and whether it said it sieved with threads), and the check
// that a run with threads left what the run with one thread left.  The
// workers' windows are cut short for the life of a fixture, so that small
// runs cross many of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "files/Removal.h"
#include "fixedn/SieveRunTestHarness.h"
#include "kernel/PrimeWindows.h"

namespace SameWithThreads {

struct Written {
    std::string file, log, count;
    bool threaded = false;
};

// In the run's place, after the run.
inline Written collect(SieveRunTestHarness::RunPlace& place) {
    Written out;
    out.file = SieveRunTestHarness::contentsOf("out.txt");
    out.log = SieveRunTestHarness::contentsOf(RemovalLogName);
    const std::string console = place.console();
    out.count = SieveRunTestHarness::closingCount(console);
    out.threaded = console.find("Sieving with ") != std::string::npos;
    return out;
}

// threads: whether the run with threads should have used them.
inline void expectSame(const Written& many, const Written& one, const std::string& what, bool threads = true) {
    EXPECT_EQ(many.threaded, threads) << what;
    EXPECT_FALSE(one.threaded) << what;
    EXPECT_EQ(many.file, one.file) << what;
    EXPECT_EQ(many.log, one.log) << what;
    EXPECT_EQ(many.count, one.count) << what;
}

// Windows of at most Cap integers.
template <uint64_t Cap>
class ShortWindows : public testing::Test {
protected:
    void SetUp() override { PrimeWindows::windowCap = Cap; }
    void TearDown() override { PrimeWindows::windowCap = 0; }
};

}  // namespace SameWithThreads
