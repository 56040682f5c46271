// Cribler.del holds exactly the removals a fixed-k run makes: files of every
// fixed-k form whose small n have numbers among the primes of the run
// (continued from 10^6, where the fixed-k log starts), with one and two
// threads.  A number equal to the prime is prime and stays, unlogged; the
// values logged are exactly those that left the file, and GMP confirms that
// each logged prime divides the value's number without being it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "files/Removal.h"
#include "fixedk/FixedKHarness.h"

namespace {

using namespace FixedKHarness;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;

struct Logged {
    int64_t p;
    int64_t n;
};

std::vector<Logged> logLines(const std::string& text) {
    std::vector<Logged> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(" divides n=");
        if (line.rfind("p=", 0) != 0 || at == std::string::npos) {
            ADD_FAILURE() << "not a log line: " << line;
            continue;
        }
        lines.push_back({std::stoll(line.substr(2, at - 2)), std::stoll(line.substr(at + 11))});
    }
    return lines;
}

TEST(FixedKRemovalLogTest, TheLogHoldsExactlyTheRemovalsAndNoPrimeNumber) {
    const int64_t from = 1000000, upTo = 4000000;
    const std::vector<FixedKFamily> families = {
        {PowerPlus, 2, 7, {}, 1, 2000},  // 2^20+7 = 1048583 is prime
        {PowerPlus, 2, 17, {}, 1, 2000}, {Plus, 2, 3, {}, 1, 2000},  {Minus, 2, 3, {}, 1, 2000},
        {Plus, 3, 2, {}, 1, 2000},       {Minus, 10, 3, {}, 1, 2000}, {PowerMinus, 2, 5, {}, 1, 2000},
        {PowerPlus, 10, 3, {}, 1, 2000}, {Plus | Mode::Primorial, 2, 5, {}, 1, 2000},
        {Minus | Mode::Primorial, 2, 1, {3, 5}, 1, 2000},
    };
    int primesKept = 0;
    for (const FixedKFamily& family : families) {
        const std::vector<int64_t> ns = FamilyOracle::candidates(family);
        for (unsigned threads : {1u, 2u}) {
            const std::string what = describe(family) + " threads " + std::to_string(threads);
            RunPlace place;
            const FixedKFile file = runContinuedHere(family, from, ns, upTo, [&] {
                options.logRemoved = true;
                options.Threads = threads;
            });
            place.console();  // the console back, for the reports below
            ASSERT_GE(file.sievedTo, upTo - 1) << what;
            std::vector<int64_t> logged;
            for (const Logged& line : logLines(SieveRunTestHarness::contentsOf(RemovalLogName))) {
                logged.push_back(line.n);
                EXPECT_GT(line.p, from) << what;
                EXPECT_LE(line.p, file.sievedTo) << what;
                const mpz_class number = abs(FamilyOracle::number(family, line.n));
                EXPECT_TRUE(mpz_divisible_ui_p(number.get_mpz_t(), static_cast<unsigned long>(line.p)) &&
                            number != static_cast<unsigned long>(line.p))
                    << what << ": p=" << line.p << " n=" << line.n;
            }
            std::sort(logged.begin(), logged.end());
            std::vector<int64_t> gone;
            std::set_difference(ns.begin(), ns.end(), file.ns.begin(), file.ns.end(), std::back_inserter(gone));
            EXPECT_GT(logged.size(), 20u) << what;
            EXPECT_EQ(logged, gone) << what;
            if (threads == 1)
                for (int64_t n : file.ns) {
                    const mpz_class number = abs(FamilyOracle::number(family, n));
                    primesKept += number > from && number <= file.sievedTo &&
                                  mpz_probab_prime_p(number.get_mpz_t(), 30) != 0;
                }
        }
    }
    // The runs met numbers equal to their primes.
    EXPECT_GE(primesKept, 2);
}

}  // namespace
