// Every kernel operation against GMP, on random moduli and on the boundaries
// where the arithmetic changes hands: p = 3, both sides of 2^31, 2^32,
// 109,873^2, 2^50 and 2^52, and up near 2^59, 2^61 and 2^62; the
// many-modulus routines on every processor path.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/SieveMode.h"
#include "core/Tables.h"
#include "kernel/InverseTable.h"
#include "kernel/PrimeSource.h"
#include "kernel/ModKernel.h"
#include "kernel/ResidueBlock.h"

namespace {

struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    explicit Mpz(uint64_t x) { mpz_init_set_ui(v, x); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    uint64_t u64() const { return mpz_get_ui(v); }
};

uint64_t nextPrime(uint64_t x) {
    Mpz m(x);
    mpz_nextprime(m.v, m.v);
    return m.u64();
}

// b^e mod p (e may be negative: an inverse power), 0 when it does not exist.
uint64_t powMod(uint64_t b, int64_t e, uint64_t p) {
    Mpz base(b), mod(p), exp, r;
    mpz_set_si(exp.v, e);
    if (e < 0 && mpz_invert(r.v, base.v, mod.v) == 0) return 0;
    mpz_powm(r.v, base.v, exp.v, mod.v);
    return r.u64();
}

uint64_t mulModRef(uint64_t a, uint64_t b, uint64_t p) {
    Mpz x(a), r;
    mpz_mul_ui(r.v, x.v, b);
    return mpz_fdiv_ui(r.v, p);
}

// The largest prime below x and the smallest above it.
std::vector<uint64_t> around(uint64_t x) {
    uint64_t below = x - 1;
    while (nextPrime(below - 2) >= x) below -= 2;
    below = nextPrime(below - 200);
    while (nextPrime(below) < x) below = nextPrime(below);
    return {below, nextPrime(x)};
}

// Primes from 3 up to just below 2^62 with the boundaries on both sides, and
// random ones in every size class.
std::vector<uint64_t> testPrimes(uint64_t limit) {
    std::vector<uint64_t> out = {3, 5, 7, 11, 65537, 109873};
    for (uint64_t edge : {uint64_t{1} << 31, uint64_t{1} << 32, uint64_t{12072076129}, uint64_t{1} << 50,
                          uint64_t{1} << 52, uint64_t{1} << 59, uint64_t{1} << 61, uint64_t{1} << 62})
        for (uint64_t p : around(edge))
            if (p < limit) out.push_back(p);
    std::mt19937_64 rng(12345);
    for (int bits = 3; bits <= 62; ++bits) {
        for (int i = 0; i < 3; ++i) {
            uint64_t x = (uint64_t{1} << (bits - 1)) | (rng() & ((uint64_t{1} << (bits - 1)) - 1));
            uint64_t p = nextPrime(x);
            if (p < limit) out.push_back(p);
        }
    }
    return out;
}

const std::vector<uint32_t> exponents = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 31, 64, 1000, 66666, 1234567, 2147483647};

class ModKernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tables::build();
        ModKernel::setUp();
    }
    void TearDown() override { ModKernel::usePath(ModKernel::bestPath()); }
};

TEST_F(ModKernelTest, MulModIsTheExactProduct) {
    std::mt19937_64 rng(1);
    for (uint64_t p : testPrimes(uint64_t{1} << 63)) {
        for (int i = 0; i < 50; ++i) {
            uint64_t a = rng() % p, b = rng() % p;
            if (i == 0) a = b = p - 1;
            ASSERT_EQ(ModKernel::mulMod(static_cast<int64_t>(a), static_cast<int64_t>(b), p), mulModRef(a, b, p))
                << a << " * " << b << " mod " << p;
        }
    }
    // Small moduli reduce operands of p or more and negative ones first.
    for (uint64_t p : {uint64_t{3}, uint64_t{2147483647}, uint64_t{65537}}) {
        for (int64_t a : {int64_t{-2147483648LL}, int64_t{-1}, int64_t{0}, int64_t{5}, int64_t{4294967296}}) {
            int64_t b = 12345;
            uint64_t ar = static_cast<uint64_t>(((a % static_cast<int64_t>(p)) + static_cast<int64_t>(p)) %
                                                static_cast<int64_t>(p));
            EXPECT_EQ(ModKernel::mulMod(a, b, p), mulModRef(ar, static_cast<uint64_t>(b) % p, p));
        }
    }
}

// Every processor path against GMP, through the kernel's batches and the
// residue routines' blocks: mixed sizes (the portable lockstep), and runs of
// similar size as the generator hands them out, starting where the lanes
// change hands (2^32 for the 32-bit lanes, 2^50 and 2^52 for the wide ones,
// 2^62 for the 64-bit lockstep), in groups and tails of every length.
class ProcessorPathTest : public ModKernelTest, public ::testing::WithParamInterface<KernelPath> {
protected:
    void SetUp() override {
        ModKernelTest::SetUp();
        if (!ModKernel::usePath(GetParam())) GTEST_SKIP() << "processor lacks this path";
    }
};

TEST_P(ProcessorPathTest, InversePowersOfTwoMatchGmp) {
    EXPECT_EQ(ModKernel::currentPath(), GetParam());
    std::vector<std::vector<uint64_t>> batches = {testPrimes(uint64_t{1} << 63)};
    for (uint64_t start : {uint64_t{3}, uint64_t{65000}, uint64_t{1000003}, (uint64_t{1} << 32) - 1000,
                           uint64_t{1000000000000}, (uint64_t{1} << 50) - 2000, (uint64_t{1} << 52) - 3000,
                           (uint64_t{1} << 62) + 12345}) {
        std::vector<uint64_t> run;
        for (uint64_t p = nextPrime(start); run.size() < 99; p = nextPrime(p)) run.push_back(p);
        batches.push_back(run);  // near a bound, one group straddles it
    }
    std::vector<uint32_t> all = exponents;
    all.insert(all.end(), {0, 32, 33, 52, 53, 63, 100000});
    for (const std::vector<uint64_t>& primes : batches) {
        for (uint32_t n : all) {
            std::vector<uint64_t> expected;
            for (uint64_t p : primes) expected.push_back(powMod(2, -static_cast<int64_t>(n), p));
            for (size_t count : {size_t{1}, size_t{7}, size_t{32}, size_t{33}, primes.size()}) {
                std::vector<uint64_t> out(count, ~uint64_t{0});
                ModKernel::invPow2Many(primes.data(), out.data(), count, n);
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(out[i], expected[i]) << "n " << n << " p " << primes[i] << " count " << count;
            }
            // The residue routines' blocks: a full one and a short one.
            for (int count : {ResidueBlock::Width, 5}) {
                std::vector<uint64_t> out(count, ~uint64_t{0});
                ResidueBlock::invPow2(primes.data(), out.data(), count, n);
                for (int i = 0; i < count; ++i) ASSERT_EQ(out[i], expected[i]) << "n " << n << " p " << primes[i];
            }
        }
    }
}

// Runs of 99 primes from each start, as the generator hands them out: the
// groups of 32 near a bound straddle it, and the tail of 3 goes through the
// portable lockstep.
std::vector<std::vector<uint64_t>> runsFrom(std::vector<uint64_t> starts) {
    std::vector<std::vector<uint64_t>> runs;
    for (uint64_t start : starts) {
        std::vector<uint64_t> run;
        for (uint64_t p = nextPrime(start); run.size() < 99; p = nextPrime(p)) run.push_back(p);
        runs.push_back(run);
    }
    return runs;
}
const std::vector<uint64_t> laneBounds = {3, 1000003, (uint64_t{1} << 32) - 1000, uint64_t{1000000000000},
                                          (uint64_t{1} << 50) - 2000, (uint64_t{1} << 52) - 3000,
                                          (uint64_t{1} << 62) + 12345};
const std::vector<uint32_t> laneBases = {3, 5, 6, 10, 12, 255255, 300007, 2147483647};

TEST_P(ProcessorPathTest, BaseInversesAndTheirPowersMatchGmp) {
    for (uint32_t base : laneBases) {
        // The table serves the primes up to 2^63 div b, the Fermat power the
        // ones above and every prime of a base beyond the table's reach; a
        // run starts just below the limit, so that one group mixes the two.
        const bool tabled = InverseTable::build(base);
        const uint64_t limit = InverseTable::tableLimit(base);
        std::vector<uint64_t> starts = laneBounds;
        if (tabled && limit < (uint64_t{1} << 62)) starts.push_back(limit - 1500);
        for (const std::vector<uint64_t>& primes : runsFrom(starts)) {
            for (uint32_t n : {0u, 1u, 2u, 40000u, 2147483647u}) {
                const BaseBatch::BaseConstants c{base, n, tabled ? InverseTable::entries().data() : nullptr,
                                                 limit};
                std::vector<uint64_t> r(primes.size(), ~uint64_t{0}), binv(primes.size(), ~uint64_t{0});
                ModKernel::inverseBasePowerMany(primes.data(), r.data(), binv.data(), primes.size(), c);
                for (size_t i = 0; i < primes.size(); ++i) {
                    // Both 0 where b has no inverse, b^0 included.
                    const uint64_t inverse = powMod(base, -1, primes[i]);
                    ASSERT_EQ(binv[i], inverse) << "b " << base << " p " << primes[i];
                    ASSERT_EQ(r[i], inverse == 0 ? 0 : powMod(base, -static_cast<int64_t>(n), primes[i]))
                        << "b " << base << " n " << n << " p " << primes[i];
                }
            }
        }
    }
}

TEST_P(ProcessorPathTest, BasePowersMatchGmp) {
    std::vector<uint32_t> bases = laneBases;
    bases.push_back(2);
    for (const std::vector<uint64_t>& primes : runsFrom(laneBounds)) {
        for (uint32_t base : bases) {
            for (uint32_t n : {0u, 1u, 2u, 20000u, 2147483647u}) {
                std::vector<uint64_t> y(primes.size(), ~uint64_t{0});
                ModKernel::powBaseMany(primes.data(), y.data(), primes.size(), base, n);
                for (size_t i = 0; i < primes.size(); ++i)
                    ASSERT_EQ(y[i], powMod(base, n, primes[i])) << "b " << base << " n " << n << " p " << primes[i];
            }
        }
    }
}

TEST_P(ProcessorPathTest, PrimorialResiduesAndInversesMatchGmp) {
    // 3000#, its primes packed for the lanes; then the inverses of the
    // residues, 0 included.
    const BaseBatch::Factors factors = BaseBatch::pack(ModKernel::primorialPrimes(3000, 0x41));
    Mpz N;
    mpz_primorial_ui(N.v, 3000);
    for (const std::vector<uint64_t>& primes : runsFrom(laneBounds)) {
        std::vector<uint64_t> x(primes.size(), ~uint64_t{0});
        ModKernel::productModMany(primes.data(), x.data(), primes.size(), factors);
        for (size_t i = 0; i < primes.size(); ++i) ASSERT_EQ(x[i], mpz_fdiv_ui(N.v, primes[i])) << primes[i];
        x[5] = 0;
        x[40] = primes[40] - 1;
        std::vector<uint64_t> inv = x;
        ModKernel::inverseMany(primes.data(), inv.data(), primes.size());
        for (size_t i = 0; i < primes.size(); ++i) {
            Mpz a(x[i]), m(primes[i]), ref;
            const uint64_t want = mpz_invert(ref.v, a.v, m.v) ? ref.u64() : 0;
            ASSERT_EQ(inv[i], want) << x[i] << " mod " << primes[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, ProcessorPathTest,
                         ::testing::Values(KernelPath::Portable, KernelPath::Avx2, KernelPath::Avx512,
                                           KernelPath::Avx512Ifma),
                         [](const auto& info) {
                             std::string name = ModKernel::pathName(info.param);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(ModKernelTest, BasePowersTimesAFactor) {
    std::mt19937_64 rng(2);
    std::vector<uint64_t> primes = testPrimes(uint64_t{1} << 62);
    for (uint32_t b : {2u, 3u, 10u, 255255u, 2147483647u}) {
        for (uint32_t n : {1u, 2u, 7u, 66666u, 1234567u}) {
            for (uint64_t p : primes) {
                uint64_t A = rng();
                ASSERT_EQ(ModKernel::mulPowBase(b, n, A, p), b % p == 0 ? 0 : mulModRef(A % p, powMod(b, n, p), p));
                ASSERT_EQ(ModKernel::mulPowBase(b, 0, A, p), b % p == 0 ? 0 : A % p);
            }
        }
    }
    // p dividing b gives 0.
    for (uint64_t p : {3u, 5u, 7u, 11u, 13u, 17u}) EXPECT_EQ(ModKernel::mulPowBase(255255, 5, 7, p), 0u);
}

// n# with the adjustments of the mode word, by GMP.
void primorialRef(Mpz& out, uint32_t n, SieveMode mode) {
    mpz_primorial_ui(out.v, n);
    if (mode == 0x5D || mode == 0x6E) mpz_divexact_ui(out.v, out.v, 2);
    if ((mode & Mode::PlusFive) && n >= 5) mpz_divexact_ui(out.v, out.v, 5);
    if ((mode & Mode::PlusSeven) && n >= 7) mpz_divexact_ui(out.v, out.v, 7);
}

void expectTablesHold(const Mpz& ref) {
    Mpz fromLimbs, fromFactors(1);
    for (auto it = PrimorialLimbs.rbegin(); it != PrimorialLimbs.rend(); ++it) {
        mpz_mul_2exp(fromLimbs.v, fromLimbs.v, 48);
        mpz_add_ui(fromLimbs.v, fromLimbs.v, *it);
    }
    for (uint32_t f : PrimorialFactors) {
        ASSERT_LE(f, 0x7FFFFFFFu);
        mpz_mul_ui(fromFactors.v, fromFactors.v, f);
    }
    EXPECT_EQ(mpz_cmp(fromLimbs.v, ref.v), 0);
    EXPECT_EQ(mpz_cmp(fromFactors.v, ref.v), 0);
    long exponent;
    double mantissa = mpz_get_d_2exp(&exponent, ref.v);
    EXPECT_NEAR(PrimorialLog, std::log(mantissa) + exponent * std::log(2.0), 1e-6 * (1 + PrimorialLog));
}

TEST_F(ModKernelTest, PrimorialTablesAndResidues) {
    ModKernel::buildPrimorial(274579, 0x41);
    EXPECT_EQ(PrimorialLimbs.size(), 8235u);
    EXPECT_EQ(PrimorialFactors.size(), 19211u);
    Mpz big;
    primorialRef(big, 274579, 0x41);
    expectTablesHold(big);
    std::vector<uint64_t> primes = testPrimes(uint64_t{1} << 62);
    for (size_t i = 0; i < primes.size(); i += 3) {
        ASSERT_EQ(ModKernel::primorialMod(primes[i]), mpz_fdiv_ui(big.v, primes[i])) << primes[i];
    }
    EXPECT_EQ(ModKernel::primorialMod(274579), 0u);

    struct Case {
        SieveMode mode;
        uint32_t n;
    } cases[] = {{0x41, 2}, {0x41, 3}, {0x41, 1000}, {0x5D, 1000}, {0x6E, 31},
                 {0x41 | Mode::PlusFive, 1000}, {0x41 | Mode::PlusSeven | Mode::PlusFive, 97}};
    for (const Case& c : cases) {
        ModKernel::buildPrimorial(c.n, c.mode);
        Mpz ref;
        primorialRef(ref, c.n, c.mode);
        expectTablesHold(ref);
        std::vector<uint64_t> primes = testPrimes(uint64_t{1} << 62);
        for (uint64_t p : primes) {
            uint64_t expected = mpz_fdiv_ui(ref.v, p);
            ASSERT_EQ(ModKernel::primorialMod(p), expected) << c.n << " " << p;
            if (c.n == 1000 && p <= c.n && !(p == 5 && (c.mode & Mode::PlusFive))) {
                ASSERT_EQ(expected, 0u);
            }
        }
    }
}

TEST_F(ModKernelTest, PackFactorsKeepsProductsBelowTwoToThe61) {
    const std::vector<uint64_t> factors = {3, 1000000007, 1000000009, 5, (uint64_t{1} << 40) + 15, 7, 11};
    ModKernel::packFactors(factors);
    Mpz product(1), expected(1);
    for (uint64_t f : FactorProducts) {
        ASSERT_LT(f, uint64_t{1} << 61);
        mpz_mul_ui(product.v, product.v, f);
    }
    double log = 0;
    for (uint64_t f : factors) {
        mpz_mul_ui(expected.v, expected.v, f);
        log += std::log(static_cast<double>(f));
    }
    EXPECT_EQ(mpz_cmp(product.v, expected.v), 0);
    EXPECT_NEAR(PrimorialLog, log, 1e-9);
    EXPECT_LT(FactorProducts.size(), factors.size());
}

TEST_F(ModKernelTest, SetUpReadsTheProcessor) {
    ModKernel::setUp();
    EXPECT_TRUE(HasSse2);  // every x86-64 processor
    EXPECT_TRUE(HasCmov);
    EXPECT_EQ(ModKernel::currentPath(), ModKernel::bestPath());
    EXPECT_TRUE(ModKernel::canUsePath(KernelPath::Portable));
}

}  // namespace
