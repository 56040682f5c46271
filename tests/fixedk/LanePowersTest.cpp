// The lane powers of every path the processor runs give GMP's powers, in
// Montgomery form, for moduli of every size (the IFMA routine below its bound,
// the wide one above it, in lanes up to its own bound and portably beyond),
// every kind of chain and lanes of mixed chain counts; and the plans of a
// batch of primes hold GMP's starting values and skip exactly the primes that
// the one-prime plan skips.
#include <gtest/gtest.h>
#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

#include "fixedk/FixedKHarness.h"
#include "fixedk/PlanBatch.h"
#include "fixedk/RunSearch.h"

namespace {

using namespace FixedKHarness;

// Checks the lane arithmetic of FixedK against GMP on each walk path that can run here. One test
// feeds groups of moduli straight to the power routines; the other sends primes through a
// PlanBatch and compares the constants of each plan, and the choice to skip, with values worked
// out by GMP or by the one-prime planner. The walk path is state shared by the whole process, so a
// test selects a path before it fetches the routines with chosenWalks(), and puts Best back at the
// end so that later tests don't inherit the last path tried.
mpz_class big(uint64_t x) { return mpz_class(std::to_string(x)); }

// x*2^64 mod p, from GMP.
uint64_t montgomeryForm(const mpz_class& x, uint64_t p) {
    mpz_class r = x * (mpz_class(1) << 64) % big(p);
    // The remainder takes the sign of x, and x is negative when a plus form passes t = -k. For x =
    // -1 and p = 3, 2^64 leaves 1, so r is -1 and becomes 2.
    if (r < 0) r += big(p);
    return std::stoull(r.get_str());
}

mpz_class gmpPower(const mpz_class& x, const mpz_class& e, uint64_t p) {
    mpz_class r;
    mpz_powm(r.get_mpz_t(), x.get_mpz_t(), e.get_mpz_t(), big(p).get_mpz_t());
    return r;
}

TEST(LanePowersTest, EveryPathGivesTheGmpPowers) {
    // The fixed seed repeats the same bases and exponents in each run, so a failure can be
    // reproduced.
    std::mt19937_64 random(21);
    const uint64_t limit = FixedK::NarrowModulusLimit;
    // Odd moduli: small, about 2^32, the largest below the IFMA bound, and
    // (wide only) just above it, about 10^17, the largest below the wide
    // lanes' bound (sixteen lanes of them, and a lone one), and a lane at or
    // above that bound, which sends the whole group to the portable routine.
    const uint64_t top = FixedK::WideModulusLimit;
    // Montgomery form needs odd moduli, not prime ones, and powers need no inverse, so plain odd
    // neighbours of a bound will do. The groups also differ in size, down to a single lane.
    const std::vector<std::vector<uint64_t>> narrow = {
        {3, 5, 7, 1000003, 4294967311, 1000000000039, limit - 1, limit - 27},
        {limit - 1, limit - 3, limit - 5, limit - 7, limit - 9, limit - 11, limit - 13, limit - 15},
        {1000003}};
    std::vector<uint64_t> topLanes;
    for (uint64_t i = 1; i <= 31; i += 2) topLanes.push_back(top - i);
    const std::vector<std::vector<uint64_t>> wide = {
        {limit + 1, limit + 55, 100000000000000003, top - 57, top - 1, 7, 1000003, 4294967311},
        topLanes,
        {top - 57},
        {limit + 55, top + 135, (uint64_t{1} << 63) - 25, 7}};
    const FixedK::Times kinds[3] = {FixedK::Times::Product, FixedK::Times::Double, FixedK::Times::Halve};
    for (FixedK::WalkPath path : runnablePaths()) {
        ASSERT_TRUE(FixedK::useWalkPath(path));
        const FixedK::Walks walks = FixedK::chosenWalks();
        for (bool isWide : {false, true}) {
            for (const std::vector<uint64_t>& moduli : isWide ? wide : narrow) {
                for (int round = 0; round < 6; ++round) {
                    const uint32_t lanes = static_cast<uint32_t>(moduli.size());
                    std::vector<Montgomery::Modulus> mods;
                    std::vector<FixedK::PowerChains> chains(lanes);
                    std::vector<mpz_class> plain(4 * lanes);
                    for (uint32_t i = 0; i < lanes; ++i) mods.emplace_back(moduli[i]);
                    for (uint32_t i = 0; i < lanes; ++i) {
                        const uint64_t p = moduli[i];
                        FixedK::PowerChains& c = chains[i];
                        c.count = i % 3 == 1 ? 3 : 4;  // mixed counts
                        for (uint32_t j = 0; j < 4; ++j) {
                            // The kinds rotate with the round: round 0 gives Product, Double,
                            // Halve, Product, and round 1 starts at Double. Over six rounds each
                            // chain meets each kind twice.
                            c.times[j] = kinds[(round + j) % 3];
                            // The base has to agree with the kind: 2 for Double and the inverse of
                            // 2 for Halve. For odd p that inverse is p / 2 + 1; with p = 7 it is
                            // 4, and 2 * 4 = 8 = 1 (mod 7).
                            plain[4 * i + j] = c.times[j] == FixedK::Times::Double  ? mpz_class(2)
                                               : c.times[j] == FixedK::Times::Halve ? big(p / 2 + 1)
                                                                                    : big(random() % p);
                            c.bases[j] = montgomeryForm(plain[4 * i + j], p);
                            // 0, 1, the longest exponents and random lengths.
                            const uint64_t e = random() >> (random() % 64);
                            // Round 0 gives the exponents 0, 1, 0, 1; round 1 gives 64, 63, 62 and
                            // 61 one bits; later rounds use e, whose shift of 0 to 63 varies its
                            // length.
                            c.exponents[j] = round == 0 ? j % 2 : round == 1 ? ~uint64_t{0} >> j : e;
                            if (j >= c.count) c.exponents[j] = 0;
                        }
                    }
                    // Pointers are taken only now that mods is complete, since emplace_back may
                    // move the elements while the vector grows.
                    std::vector<const Montgomery::Modulus*> modPointers;
                    std::vector<FixedK::PowerChains*> chainPointers;
                    for (uint32_t i = 0; i < lanes; ++i) {
                        modPointers.push_back(&mods[i]);
                        chainPointers.push_back(&chains[i]);
                    }
                    (isWide ? walks.widePowers : walks.powers)(modPointers.data(), chainPointers.data(), lanes);
                    for (uint32_t i = 0; i < lanes; ++i)
                        for (uint32_t j = 0; j < chains[i].count; ++j) {
                            const mpz_class power = gmpPower(plain[4 * i + j], big(chains[i].exponents[j]), moduli[i]);
                            // montgomeryForm returns a value below p, so equality also demands a
                            // fully reduced result; r + p would fail.
                            EXPECT_EQ(chains[i].powers[j], montgomeryForm(power, moduli[i]))
                                << "p " << moduli[i] << " chain " << j << " path " << static_cast<int>(path);
                        }
                }
            }
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

// The primes from `from` on, `count` of them.
std::vector<uint64_t> primesFrom(uint64_t from, int count) {
    std::vector<uint64_t> primes;
    mpz_class p = big(from);
    for (int i = 0; i < count; ++i) {
        // mpz_nextprime goes strictly above its argument, so the loop advances on each pass and a
        // prime `from` is itself left out.
        mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
        primes.push_back(std::stoull(p.get_str()));
    }
    return primes;
}

TEST(LanePowersTest, BatchedPlansHoldTheGmpStartingValues) {
    const uint64_t limit = FixedK::NarrowModulusLimit;
    const std::vector<FixedKFamily> families = {
        {0x102, 2, 3, {}, 100000, 1000000}, {0x101, 2, 5, {}, 1000, 300000},
        {0x101, 3, 2, {}, 100000, 500000},  {0x8002, 10, 7, {}, 1000, 200000}};
    std::vector<uint64_t> primes;
    for (uint64_t from : {uint64_t{1000000000000}, limit - 3000, uint64_t{100000000000000000},
                          FixedK::WideModulusLimit - 7000, FixedK::WideModulusLimit}) {
        const std::vector<uint64_t> some = primesFrom(from, 150);
        primes.insert(primes.end(), some.begin(), some.end());
    }
    for (const FixedKFamily& f : families) {
        SieveRunTestHarness::resetRecords();
        // The family must be set first, because ofRun() takes no argument and reads the settings
        // of the run.
        setFixedK(f);
        const FixedK::Family family = FixedK::Family::ofRun();
        const FixedK::Stride stride{true, 0, 1, 2, {}};  // odd n only, an offset of 1
        const FixedK::StepCosts costs = FixedK::stepCosts();
        // The equation is c*b^n = t (mod p). Mode 0x102 with k = 3 gives c = 3 and t = 1, for
        // 3*2^n-1; mode 0x8002 with k = 7 gives c = 1 and t = 7, for 10^n-7.
        const mpz_class c = f.mode & 0x8000 ? mpz_class(1) : mpz_class(static_cast<long>(f.k));
        const mpz_class k = f.mode & 0x8000 ? mpz_class(static_cast<long>(f.k)) : mpz_class(1);
        const mpz_class t = f.mode & 0x1 ? mpz_class(-k) : k;
        for (FixedK::WalkPath path : runnablePaths()) {
            ASSERT_TRUE(FixedK::useWalkPath(path));
            const FixedK::Walks walks = FixedK::chosenWalks();
            FixedK::PlanBatch batch;
            size_t next = 0, planned = 0;
            while (next < primes.size()) {
                // A 0 tells the batch that the primes have run out, so the last batch may be
                // partly filled.
                batch.fill([&] { return next < primes.size() ? primes[next++] : 0; }, family, stride, costs, walks);
                for (uint32_t i = 0; i < batch.size(); ++i) {
                    const uint64_t p = batch.prime(i);
                    const FixedK::SearchPlan* plan = batch.plan(i);
                    FixedK::SearchPlan single;
                    ASSERT_EQ(plan != nullptr, family.plan(p, stride, costs, single)) << p;
                    if (plan == nullptr) continue;
                    ++planned;
                    const FixedK::SearchShape& s = plan->shape;
                    // Positions count from nmin, which is even in each family: nmin 1000 with
                    // offset 1 starts at n = 1001, and an even g keeps n odd.
                    EXPECT_EQ(s.g % 2, 0u) << p;  // within the stride's class
                    EXPECT_EQ(s.offset % 2, 1u) << p;
                    const uint32_t chains = plan->walkBase != 0 ? FixedK::AdditionChains : FixedK::MultiplicationChains;
                    const mpz_class b = f.base, P = big(p);
                    mpz_class inverse;
                    mpz_invert(inverse.get_mpz_t(), b.get_mpz_t(), P.get_mpz_t());
                    const std::string where = describe(f) + " p " + std::to_string(p);
                    EXPECT_EQ(plan->babyStart,
                              montgomeryForm(c * gmpPower(b, f.nmin + s.offset, p), p)) << where;
                    // The step is compared as a plain residue, unlike the other constants, which
                    // are in Montgomery form.
                    EXPECT_EQ(plan->step, std::stoull(gmpPower(b, s.g, p).get_str())) << where;
                    // The exponent covers one chain's share of the baby steps: 64 babies in 4
                    // chains would give 16 * g. The factor is widened before the product is
                    // formed.
                    EXPECT_EQ(plan->chainStep, montgomeryForm(gmpPower(b, uint64_t{s.g} * (s.babies / chains), p), p))
                        << where;
                    EXPECT_EQ(plan->giantStart, montgomeryForm(t, p)) << where;
                    // The exponent is m alone, not g * m, so m is already measured in n.
                    EXPECT_EQ(plan->giantStep, montgomeryForm(gmpPower(inverse, s.m, p), p)) << where;
                    EXPECT_EQ(s.m, single.shape.m) << where;
                    EXPECT_EQ(s.offset, single.shape.offset) << where;
                }
            }
            // Without this count the test would pass even if both planners skipped each prime.
            EXPECT_GT(planned, 50u) << describe(f);
        }
    }
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}

}  // namespace
