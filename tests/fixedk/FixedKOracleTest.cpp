// Whole fixed-k runs judged by the GMP oracle: the sieve start, the fixed-n
// driver with the fixed-k routines (or the fixed-k driver it hands the plain
// base-2 forms to) and the file writer run in this process; the file read
// back must hold exactly the n that the oracle keeps for every odd prime up
// to the header's sieved-to value.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fixedk/FixedKHarness.h"

namespace {

using namespace FixedKHarness;

constexpr SieveMode Plus = 0x101, Minus = 0x102, PowerPlus = 0x8001, PowerMinus = 0x8002;
constexpr SieveMode Primorial = Mode::Primorial, OddN = Mode::OddNOnly;

struct Case {
    FixedKFamily family;
    int64_t upTo;
};

void expectOracle(const Case& c) {
    const FixedKFile file = runNew(c.family, c.upTo);
    ASSERT_GE(file.sievedTo, c.upTo - 1) << describe(c.family);
    const std::vector<int64_t> expected =
        FamilyOracle::survivors(c.family, static_cast<uint64_t>(file.sievedTo));
    ASSERT_FALSE(expected.empty()) << describe(c.family);
    EXPECT_EQ(file.ns, expected) << describe(c.family) << " sieved to " << file.sievedTo;
}

// Every fixed-k form in several bases, short and long ranges.
const std::vector<Case>& everyTypeAndBase() {
    static const std::vector<Case> cases = {
        // k.2^n+-1: the fixed-k driver (both phases), short and long ranges,
        // n from 0, 3 dividing k (both parities), k of 2^30 and more.
        {{Plus, 2, 3, {}, 1, 2500}, 30000},
        {{Minus, 2, 3, {}, 0, 2999}, 30000},
        {{Plus, 2, 5, {}, 0, 8000}, 50000},
        {{Minus, 2, 1, {}, 0, 500}, 20000},
        {{Minus, 2, 7, {}, 1000, 9000}, 40000},
        {{Plus, 2, 1234567891, {}, 100, 6000}, 40000},
        {{Minus, 2, 2147483647, {}, 0, 4000}, 40000},
        // k.b^n+-1 in other bases (k even for odd bases), one near 255,255.
        {{Plus, 3, 2, {}, 0, 2500}, 30000},
        {{Minus, 3, 28, {}, 100, 5000}, 30000},
        {{Plus, 6, 1, {}, 0, 4000}, 30000},
        {{Minus, 6, 5, {}, 1, 200}, 30000},
        {{Plus, 6, 8, {}, 0, 2000}, 30000},  // 3 divides 6 and 8.6^0+1
        {{Plus, 10, 7, {}, 0, 3500}, 30000},
        {{Minus, 10, 3, {}, 10, 600}, 30000},
        {{Plus, 255251, 2, {}, 1, 1000}, 30000},
        {{Minus, 255255, 4, {}, 1, 4000}, 30000},
        // b^n+-k in bases 2, 3, 6, 10 and beyond the inverse table.
        {{PowerPlus, 2, 3, {}, 1, 2000}, 30000},
        {{PowerMinus, 2, 7, {}, 3, 6000}, 30000},
        {{PowerMinus, 2, 1000001, {}, 20, 5000}, 30000},
        {{PowerPlus, 3, 2, {}, 0, 3000}, 30000},
        {{PowerMinus, 3, 4, {}, 2, 4000}, 30000},
        {{PowerPlus, 6, 1, {}, 0, 2000}, 30000},
        {{PowerMinus, 10, 6, {}, 0, 2000}, 30000},  // 5 divides 10 and 10^0-6
        {{PowerMinus, 10, 9, {}, 1, 3500}, 30000},
        {{PowerPlus, 300007, 4, {}, 1, 1500}, 30000},
        // k#.2^n+-1 and product k, short and long ranges.
        {{Plus | Primorial, 2, 13, {}, 0, 2000}, 30000},
        {{Minus | Primorial, 2, 31, {}, 1, 6000}, 30000},
        {{Plus | Primorial, 2, 1, {3, 5, 7}, 0, 2500}, 30000},
        {{Minus | Primorial, 2, 1, {11, 1000003, 65537}, 5, 5000}, 30000},
        // The Fermat-divisor variant: odd n only (stride 2).
        {{Plus | OddN, 2, 3, {}, 1, 7001}, 30000},
        {{Plus | OddN, 2, 9, {}, 2, 2000}, 30000},
    };
    return cases;
}

TEST(FixedKOracleTest, EveryTypeAndBaseShortAndLongRanges) {
    for (const Case& c : everyTypeAndBase()) expectOracle(c);
}

TEST(FixedKOracleTest, TinyRangesKeepTheNumbersThatArePrime) {
    // Numbers that reach the primes: the run ends at the root of the largest
    // number, and the survivors are exactly the n whose number is prime.
    // The last two stop below the root: the long-range tiny routine.
    const std::vector<Case> cases = {
        {{Plus, 2, 3, {}, 0, 40}, 1000000000000},
        {{Minus, 2, 3, {}, 0, 40}, 1000000000000},
        {{Plus, 2, 15, {}, 1, 35}, 1000000000000},
        {{Minus, 6, 1, {}, 1, 16}, 1000000000000},
        {{Plus, 10, 3, {}, 0, 12}, 1000000000000},
        {{PowerPlus, 2, 3, {}, 0, 44}, 1000000000000},
        {{PowerMinus, 2, 5, {}, 0, 44}, 1000000000000},
        {{PowerMinus, 3, 2, {}, 0, 28}, 1000000000000},
        {{Plus | Primorial, 2, 5, {}, 0, 40}, 1000000000000},
        {{Minus | Primorial, 2, 1, {3, 5}, 0, 40}, 1000000000000},
        {{Minus, 2, 3, {}, 0, 4000}, 300000},
        {{PowerPlus, 2, 9, {}, 0, 5000}, 300000},
    };
    for (const auto& [f, upTo] : cases) {
        const FixedKFile file = runNew(f, upTo);
        ASSERT_GT(file.sievedTo, 0) << describe(f);
        EXPECT_EQ(file.ns, FamilyOracle::survivors(f, static_cast<uint64_t>(file.sievedTo)))
            << describe(f) << " sieved to " << file.sievedTo;
        if (f.nmax > 100) continue;
        // The root limit leaves the prime numbers and those without an odd
        // prime factor (2 is never applied), among the numbers above 1 (and
        // odd at n = 0).
        std::vector<int64_t> primes;
        for (int64_t n = f.nmin; n <= f.nmax; ++n) {
            mpz_class x = FamilyOracle::number(f, n), odd = x;
            if (x <= 1 || (n == 0 && mpz_even_p(x.get_mpz_t()))) continue;
            while (odd != 0 && mpz_even_p(odd.get_mpz_t())) odd /= 2;
            if (odd == 1 || mpz_probab_prime_p(x.get_mpz_t(), 30) != 0) primes.push_back(n);
        }
        EXPECT_EQ(file.ns, primes) << describe(f);
    }
}

// A family that the prime q (far above 2^31) divides at n0 and that no odd
// prime up to 1000 does (the start file, sieved to q's neighbourhood, holds
// only the n those primes leave): k (below 2^31) from the inverse of b^n0,
// or a product k of the factors 3 and f.
NearTwo32 plantedOn(uint64_t q, SieveMode mode, uint32_t base) {
    const mpz_class Q(static_cast<unsigned long>(q)), b(base);
    const bool plus = (mode & Mode::PlusE) != 0;
    for (int64_t n0 = 1000;; ++n0) {
        mpz_class power, k;
        mpz_powm_ui(power.get_mpz_t(), b.get_mpz_t(), static_cast<unsigned long>(n0), Q.get_mpz_t());
        FixedKFamily family{mode, base, 1, {}, n0 - 700, n0 + 2300};
        if (mode & Mode::PowerPlusK) {
            k = plus ? mpz_class(Q - power) : power;  // b^n0 + k = 0 or b^n0 - k = 0
        } else {
            mpz_invert(k.get_mpz_t(), power.get_mpz_t(), Q.get_mpz_t());
            if (plus) k = Q - k;  // K.b^n0 = -1 or 1
        }
        if (mode & Mode::Primorial) {
            mpz_class f;
            mpz_invert(f.get_mpz_t(), mpz_class(3).get_mpz_t(), Q.get_mpz_t());
            f = f * k % Q;
            family.kFactors = {3, f.get_ui()};
        } else if (k < (1L << 31) && (base % 2 == 0 || k % 2 == 0)) {
            family.k = k.get_si();
        } else {
            continue;
        }
        if (FamilyOracle::survivors(family, {n0}, FamilyOracle::oddPrimes(1000)).size() == 1) return {family, n0};
    }
}

// One thread plans its primes a batch at a time.  Among small primes most
// primes strike, so every place of a batch does; deep down a family is
// planted on one prime, each of the first 41 after the file's sieved-to
// value in turn, so that prime falls at every place of the first batches, in
// the narrow lanes and the wide ones.
// A family planted on the at-th prime of window (the primes above d.from),
// continued from d.from to 20 primes past it: the oracle's survivors, and the
// planted n struck.
struct Deep {
    uint64_t from;
    SieveMode mode;
    uint32_t base;
};

void expectStruckDeep(const Deep& d, const std::vector<uint64_t>& window, size_t at) {
    const uint64_t q = window[at];
    const NearTwo32 c = plantedOn(q, d.mode, d.base);
    const std::string what = describe(c.family) + " struck by prime " + std::to_string(q);
    const std::vector<int64_t> ns = FamilyOracle::survivors(c.family, 1000);
    const uint64_t upTo = window[at + 20];
    const FixedKFile file = runContinued(c.family, static_cast<int64_t>(d.from), ns, static_cast<int64_t>(upTo));
    ASSERT_GE(file.sievedTo, static_cast<int64_t>(upTo - 1)) << what;
    const auto primes = SieveRunTestHarness::primesBetween(d.from, static_cast<uint64_t>(file.sievedTo));
    EXPECT_EQ(file.ns, FamilyOracle::survivors(c.family, ns, primes)) << what;
    EXPECT_EQ(std::count(file.ns.begin(), file.ns.end(), c.n0), 0) << what;
}

TEST(FixedKOracleTest, OneThreadBatchesStrikeAtEveryPlace) {
    const std::vector<FixedKFamily> small = {
        {Plus, 2, 3, {}, 1, 1500},
        {Minus, 3, 28, {}, 100, 1600},
        {Plus, 10, 7, {}, 0, 1500},
        {PowerPlus, 2, 3, {}, 1, 1500},
        {PowerMinus, 3, 4, {}, 2, 1500},
        {Plus | Primorial, 2, 13, {}, 0, 1500},
        {Minus | Primorial, 2, 1, {3, 5, 7}, 1, 1500},
    };
    for (const FixedKFamily& family : small) {
        const std::vector<int64_t> ns = FamilyOracle::survivors(family, 1000);
        const FixedKFile file = runContinued(family, 1000, ns, 60000);
        ASSERT_GE(file.sievedTo, 59999) << describe(family);
        const auto primes = SieveRunTestHarness::primesBetween(1000, static_cast<uint64_t>(file.sievedTo));
        EXPECT_EQ(file.ns, FamilyOracle::survivors(family, ns, primes)) << describe(family);
    }

    const std::vector<Deep> deep = {
        {10000000000, Minus, 2},      {10000000000, Plus, 3},
        {10000000000, Minus, 10},     {10000000000, PowerPlus, 2},
        {10000000000, PowerMinus, 6}, {10000000000, Plus | Primorial, 2},
        {uint64_t{1} << 61, Minus | Primorial, 2},
    };
    for (const Deep& d : deep) {
        const auto window = SieveRunTestHarness::primesBetween(d.from, d.from + 6000);
        ASSERT_GT(window.size(), 100u);
        for (size_t at = 0; at <= 40; ++at) expectStruckDeep(d, window, at);
    }
}

// The same runs with the AVX2 walks forced (the best path where the processor
// has AVX-512 is another), and families planted on primes far past 2^32, just
// below the narrow lanes' bound and past it, where those walks give way to
// the portable ones.
TEST(FixedKOracleTest, EveryFormThroughTheAvx2Walks) {
    if (!FixedK::useWalkPath(FixedK::WalkPath::Avx2)) GTEST_SKIP() << "the processor lacks AVX2";
    struct BestAfterwards {
        ~BestAfterwards() { FixedK::useWalkPath(FixedK::WalkPath::Best); }
    } restore;
    for (const Case& c : everyTypeAndBase()) expectOracle(c);

    const uint64_t limit = FixedK::NarrowModulusLimit;
    const std::vector<Deep> deep = {
        {10000000000, Minus, 2},
        {10000000000, PowerPlus, 3},
        {10000000000, Plus, 10},
        {limit - 3000, Plus | Primorial, 2},
        {limit - 3000, Minus | Primorial, 2},
        {limit + 1000, Minus | Primorial, 2},
        {uint64_t{1} << 61, Plus | Primorial, 2},
    };
    for (const Deep& d : deep) {
        const auto window = SieveRunTestHarness::primesBetween(d.from, d.from + 6000);
        ASSERT_GT(window.size(), 60u);
        for (size_t at : {0, 5, 16, 29}) expectStruckDeep(d, window, at);
    }
}

}  // namespace
