// Cribler.del holds exactly the removals a fixed-n run makes: files of every
// fixed-n form continued across 2^32 (the log starts there) with one, two
// and three threads; the values logged are exactly those that left the file,
// each once, GMP confirms that each logged prime divides one of the value's
// numbers without being that number, and the log of every thread count is
// the one-thread log.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "files/Removal.h"
#include "fixedn/SieveRunTestHarness.h"

namespace {

using namespace SieveRunTestHarness;

struct Logged {
    int64_t p;
    int64_t value;
};

// The lines "p=P divides c=V" of a log, c being the letter expected.
std::vector<Logged> logLines(const std::string& text, char letter) {
    std::vector<Logged> lines;
    std::istringstream in(text);
    std::string line;
    const std::string middle = std::string(" divides ") + letter + "=";
    while (std::getline(in, line)) {
        const auto at = line.find(middle);
        if (line.rfind("p=", 0) != 0 || at == std::string::npos) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        lines.push_back({std::stoll(line.substr(2, at - 2)), std::stoll(line.substr(at + middle.size()))});
    }
    return lines;
}

// The values of `before` that are not in `after` (both increasing).
std::vector<int64_t> gone(const std::vector<int64_t>& before, const std::vector<int64_t>& after) {
    std::vector<int64_t> out;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(out));
    return out;
}

enum class Kind { Bitmap, Array, FastArray };

struct Case {
    Family family;
    Kind kind = Kind::Bitmap;
    int64_t step = 1;  // the file holds every step-th k from kmin
};

TEST(FixedNRemovalLogTest, TheLogHoldsExactlyTheRemovalsOfEveryForm) {
    const uint64_t two32 = uint64_t{1} << 32;
    const int64_t from = static_cast<int64_t>(two32), upTo = from + 50000000;
    const std::vector<Case> cases = {
        {{0x1, 2, 1000, 1, 200000, 3}},    {{0x2, 2, 1000, 1, 200000, 3}},   {{0x3, 2, 1000, 1, 200000, 3}},
        {{0xA, 2, 1000, 1, 200000, 3}},    {{0x5, 2, 1000, 1, 200000, 3}},   {{0xF, 2, 1000, 1, 200000, 3}},
        {{0xB, 2, 1000, 1, 200000, 3}},    {{0x7, 2, 1000, 1, 200000, 3}},   {{0x1D, 2, 1000, 1, 200000, 3}},
        {{0x2E, 2, 1000, 1, 200000, 3}},   {{0x2A, 2, 1000, 1, 200000, 4}},  {{0x15, 2, 1000, 1, 200000, 3}},
        {{0x3F, 2, 1000, 1, 200000, 3}},   {{0x200, 2, 1000, 1, 200000, 3}}, {{0x83, 2, 1000, 1, 200000, 3}},
        {{0x883, 2, 1000, 1, 200000, 3}},  {{0x1001, 2, 1000, 1, 200000, 3}},
        {{0x3, 3, 500, 2, 200000, 3}},                                        // an odd base: even k
        {{0xA, 10, 500, 1, 200000, 3}},    {{0x15, 6, 500, 1, 200000, 3}},   {{0x200, 5, 500, 1, 200000, 3}},
        {{0x41, 2, 101, 1, 200000, 3}},                                       // k.101#+1
        {{0x55, 2, 101, 1, 200000, 3}},    {{0x240, 2, 101, 1, 200000, 3}},
        {{0x1, 2, 1000, 1, 200000, 3}, Kind::Array},
        {{0x3, 2, 1000, 1, 40000001, 3}, Kind::FastArray, 400},  // sparse enough for its budget
    };
    for (const Case& c : cases) {
        std::vector<int64_t> ks;
        for (int64_t k = c.family.kmin; k <= c.family.kmax; k += c.step)
            if (FamilyOracle::isCandidate(c.family, k)) ks.push_back(k);
        std::string oneThreadLog;
        for (unsigned threads : {1u, 2u, 3u}) {
            const std::string what = describe(c.family) + " store " + std::to_string(static_cast<int>(c.kind)) +
                                     " threads " + std::to_string(threads);
            RunPlace place;
            const SieveFileContents file = runContinuedHere(
                c.family, from, ks, upTo,
                [&] {
                    options.logRemoved = true;
                    options.Threads = threads;
                    // Below the range: the array, or the fastarray for a budget of
                    // threshold / 8 bytes that holds it.
                    if (c.kind != Kind::Bitmap) options.BitmapThreshold = c.kind == Kind::Array ? 1 : 39000000;
                },
                [&] { EXPECT_EQ(store.isFastArray, c.kind == Kind::FastArray) << what; });
            place.console();  // the console back, for the reports below
            ASSERT_GE(file.sievedTo, upTo - 1) << what;
            const std::string log = contentsOf(RemovalLogName);
            if (threads == 1) oneThreadLog = log;
            EXPECT_EQ(log, oneThreadLog) << what;
            const std::vector<Logged> lines = logLines(log, 'k');
            std::vector<int64_t> logged;
            for (const Logged& line : lines) {
                logged.push_back(line.value);
                EXPECT_GT(line.p, from) << what;
                EXPECT_LE(line.p, file.sievedTo) << what;
                EXPECT_TRUE(FamilyOracle::strikes(c.family, line.value, static_cast<uint64_t>(line.p)))
                    << what << ": p=" << line.p << " k=" << line.value;
            }
            std::sort(logged.begin(), logged.end());
            EXPECT_GT(logged.size(), 20u) << what;
            EXPECT_EQ(logged, gone(ks, file.ks)) << what;
        }
    }
}

}  // namespace
