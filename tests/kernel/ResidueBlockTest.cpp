// The residues of a block of primes against GMP: general bases with and
// without the inverse table, progressions and primorials.  2^-n on every
// processor path is checked with the kernel's batches (ModKernelTest).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <vector>

#include "kernel/InverseTable.h"
#include "kernel/ResidueBlock.h"

namespace {

// Odd primes (by GMP) at and above each start, count of them.
std::vector<uint64_t> primesFrom(uint64_t start, int count) {
    std::vector<uint64_t> out;
    mpz_class q(static_cast<unsigned long>(start));
    while (static_cast<int>(out.size()) < count) {
        // mpz_nextprime moves strictly past q, so a start of 2 gives 3 first and the even prime
        // never enters a block.
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        out.push_back(q.get_ui());
    }
    return out;
}

// b^e mod p, where a negative e is taken as the positive power of the inverse of b. If b has no
// inverse mod p the result is 0, the value the tests below expect when a prime divides the base.
uint64_t gmpPowMod(uint64_t b, long e, uint64_t p) {
    mpz_class base(static_cast<unsigned long>(b)), m(static_cast<unsigned long>(p)), r;
    if (e < 0) {
        mpz_class inv;
        if (mpz_invert(inv.get_mpz_t(), base.get_mpz_t(), m.get_mpz_t()) == 0) return 0;
        base = inv;
        e = -e;
    }
    mpz_powm_ui(r.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(e), m.get_mpz_t());
    return r.get_ui();
}

TEST(ResidueBlockTest, CompositeModuliGiveTheirOwnInverse) {
    // Above 109873^2 the prime source hands out composites; 2^-n is still
    // exact for them.
    std::vector<uint64_t> m = {109883ull * 109883ull, 109883ull * 110017ull};
    std::vector<uint64_t> r(2);
    ResidueBlock::invPow2(m.data(), r.data(), 2, 66666);
    // Both moduli are odd, so 2 has an inverse and GMP's answer is a real residue, not the 0 for a
    // missing one.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(r[i], gmpPowMod(2, -66666, m[i]));
}

// Entry x is -1/x mod base, or 0 when x shares a factor with the base. For base 10 and x = 3 the
// inverse is 7, so the entry is 10 - 7 = 3, and 3 * 3 = 9 = -1 mod 10.
TEST(ResidueBlockTest, InverseTableHoldsNegatedInverses) {
    for (uint32_t base : {3u, 10u, 12u, 255255u}) {
        ASSERT_TRUE(InverseTable::build(base));
        const std::vector<uint32_t>& t = InverseTable::entries();
        ASSERT_EQ(t.size(), base);
        EXPECT_EQ(t[0], 0u);
        EXPECT_EQ(t[1], base - 1);
        for (uint32_t x = 2; x < base; x += (base > 1000 ? 997 : 1)) {
            mpz_class inv, xb(x), mb(base);
            const uint32_t want = mpz_invert(inv.get_mpz_t(), xb.get_mpz_t(), mb.get_mpz_t())
                                      ? static_cast<uint32_t>((base - inv.get_ui()) % base)
                                      : 0;
            ASSERT_EQ(t[x], want) << base << " " << x;
        }
    }
    // A refused base must also clear the table left by the last successful build.
    EXPECT_FALSE(InverseTable::build(255256));
    EXPECT_TRUE(InverseTable::entries().empty());
}

TEST(ResidueBlockTest, GeneralBaseWithAndWithoutTable) {
    // The closed form from the table up to 2^63 div b, the Fermat power above
    // it and without a table: the same residues.
    for (uint32_t base : {3u, 10u, 12u, 255255u, 300007u}) {
        const bool tabled = InverseTable::build(base);
        // The pointer leads into the shared table, so it is taken after this base's build. Without
        // a table it is null, and both passes of the t loop take the same path.
        const uint32_t* table = tabled ? InverseTable::entries().data() : nullptr;
        const uint64_t limit = InverseTable::tableLimit(base);
        // Prime gaps here average about 30 or more, so twenty primes from limit - 300 should run
        // across the limit and mix both methods in one call.
        for (uint64_t start : {uint64_t{2}, uint64_t{1000003}, uint64_t{1000000000000}, limit - 300}) {
            std::vector<uint64_t> p = primesFrom(start, 20), r(20), binv(20);
            for (uint32_t n : {1u, 2u, 1000u, 33333u}) {
                for (const uint32_t* t : {static_cast<const uint32_t*>(nullptr), table}) {
                    ResidueBlock::baseInverse(p.data(), r.data(), binv.data(), 20, base, n, t, limit);
                    for (int i = 0; i < 20; ++i) {
                        // From start 2 the block holds primes that divide the base, such as 3 for
                        // base 12; both sides are then 0.
                        ASSERT_EQ(binv[i], gmpPowMod(base, -1, p[i])) << base << " " << p[i];
                        ASSERT_EQ(r[i], gmpPowMod(base, -static_cast<long>(n), p[i]));
                    }
                }
            }
        }
    }
}

TEST(ResidueBlockTest, ProgressionStartsHalveOneMinusThePower) {
    for (uint32_t base : {2u, 3u, 10u}) {
        std::vector<uint64_t> p = primesFrom(2, 40), r(40);
        // Cuts the forty primes to one block; a Width above 40 would pad with zero moduli.
        p.resize(ResidueBlock::Width);
        r.resize(ResidueBlock::Width);
        for (uint32_t n : {1u, 5u, 1000u}) {
            ResidueBlock::halfOneMinusPowBase(p.data(), r.data(), ResidueBlock::Width, base, n);
            for (int i = 0; i < ResidueBlock::Width; ++i) {
                // c makes c - base^n odd for either parity of base. For base 3, n = 1, p = 5 it is
                // 2 - 3 = -1, and r = 2 fits because 2 * 2 = 4 = -1 mod 5.
                mpz_class c = (base & 1) ? 2 : 1, pw, lhs;
                mpz_ui_pow_ui(pw.get_mpz_t(), base, n);
                lhs = 2 * mpz_class(static_cast<unsigned long>(r[i])) - (c - pw);
                ASSERT_TRUE(mpz_divisible_ui_p(lhs.get_mpz_t(), p[i])) << base << " " << p[i];
                // A zero residue is given as p, not 0: 2^1000 = 1 mod 5, so r must be 5 there.
                ASSERT_GE(r[i], 1u);
                ASSERT_LE(r[i], p[i]);
            }
        }
    }
}

TEST(ResidueBlockTest, PrimorialResiduesFromFactors) {
    // 97# as factors below 2^31, as the primorial builder packs them.
    std::vector<uint32_t> factors = {2u * 3 * 5 * 7 * 11 * 13 * 17 * 19, 23u * 29 * 31 * 37, 41u * 43 * 47 * 53,
                                     59u * 61 * 67 * 71, 73u * 79 * 83 * 89, 97u};
    mpz_class N;
    mpz_primorial_ui(N.get_mpz_t(), 97);
    for (uint64_t start : {2ull, 1000000000000ull}) {
        std::vector<uint64_t> p = primesFrom(start, 32), x(32), inv(32), prog(32);
        ResidueBlock::productMod(p.data(), x.data(), 32, BaseBatch::pack(factors));
        // Both calls below overwrite residues in place, so each gets a copy and x stays for the
        // checks.
        inv = x;
        prog = x;
        ResidueBlock::primorialInverse(p.data(), inv.data(), 32);
        ResidueBlock::primorialProgression(p.data(), prog.data(), 32);
        for (int i = 0; i < 32; ++i) {
            mpz_class m(static_cast<unsigned long>(p[i])), nm;
            mpz_mod(nm.get_mpz_t(), N.get_mpz_t(), m.get_mpz_t());
            ASSERT_EQ(x[i], nm.get_ui());
            // From start 2, the primes 3 to 97 divide 97# and 101 to 137 do not, so both branches
            // run. With N = 0 mod p the progression value is half of 1: for p = 7 it is 4, as 2 *
            // 4 = 8 = 1.
            if (x[i] == 0) {
                EXPECT_EQ(inv[i], 0u);
                EXPECT_EQ(prog[i], (p[i] + 1) / 2);
            } else {
                // The product of two residues near 10^12 exceeds 64 bits, so it is formed in 128.
                EXPECT_EQ(inv[i] * static_cast<unsigned __int128>(x[i]) % p[i], 1u);
                mpz_class lhs = 2 * mpz_class(static_cast<unsigned long>(prog[i])) - (1 - N);
                EXPECT_TRUE(mpz_divisible_ui_p(lhs.get_mpz_t(), p[i]));
            }
        }
    }
}

}  // namespace
