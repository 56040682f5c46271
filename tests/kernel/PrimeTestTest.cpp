// The 64-bit primality test against GMP: random odd numbers of every size,
// products of two primes of about equal size (what the prime generator's
// survivors above its sieving bound may be), squares of primes, and the
// known pseudoprimes of each half of the test.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "kernel/PrimeTest.h"

namespace {

bool gmpPrime(uint64_t n) {
    mpz_t v;
    mpz_init_set_ui(v, n);
    const bool prime = mpz_probab_prime_p(v, 40) != 0;
    mpz_clear(v);
    return prime;
}

uint64_t gmpNextPrime(uint64_t n) {
    mpz_t v;
    mpz_init_set_ui(v, n);
    mpz_nextprime(v, v);
    const uint64_t p = mpz_get_ui(v);
    mpz_clear(v);
    return p;
}

TEST(PrimeTest, AgreesWithGmpOnRandomNumbersOfEverySize) {
    std::mt19937_64 rng(11);
    for (int bits = 2; bits <= 64; ++bits) {
        for (int i = 0; i < 400; ++i) {
            uint64_t n = rng() >> (64 - bits);
            EXPECT_EQ(PrimeTest::isPrime(n), gmpPrime(n)) << n;
            n |= 1;
            EXPECT_EQ(PrimeTest::isPrime(n), gmpPrime(n)) << n;
        }
    }
    for (uint64_t n = 0; n < 5000; ++n) EXPECT_EQ(PrimeTest::isPrime(n), gmpPrime(n)) << n;
}

TEST(PrimeTest, RejectsProductsOfTwoLargePrimesAndSquares) {
    std::mt19937_64 rng(5);
    for (int bits = 20; bits <= 32; ++bits) {
        for (int i = 0; i < 300; ++i) {
            const uint64_t p = gmpNextPrime(rng() >> (64 - bits)), q = gmpNextPrime(rng() >> (64 - bits));
            EXPECT_FALSE(PrimeTest::isPrime(p * q)) << p << " " << q;
            EXPECT_FALSE(PrimeTest::isPrime(p * p)) << p;
        }
    }
    // The largest prime below 2^32, squared; the largest primes below 2^63
    // and 2^64 pass.
    EXPECT_FALSE(PrimeTest::isPrime(4294967291ULL * 4294967291ULL));
    EXPECT_TRUE(PrimeTest::isPrime(9223372036854775783ULL));
    EXPECT_TRUE(PrimeTest::isPrime(18446744073709551557ULL));
    EXPECT_FALSE(PrimeTest::isPrime(UINT64_MAX));
}

// Strong pseudoprimes to base 2 (the last one to every prime base up to 37),
// Carmichael numbers, and strong Lucas pseudoprimes (Selfridge's parameters):
// each fools one half, none fools both.
TEST(PrimeTest, RejectsThePseudoprimesOfEachHalf) {
    for (uint64_t n : {2047ULL, 3277ULL, 4033ULL, 4681ULL, 8321ULL, 3215031751ULL, 2152302898747ULL,
                       3474749660383ULL, 341550071728321ULL, 3825123056546413051ULL, 318665857834031151ULL,
                       561ULL, 1105ULL, 1729ULL, 2465ULL, 5459ULL, 5777ULL, 10877ULL, 16109ULL, 18971ULL,
                       22499ULL, 24569ULL, 25199ULL, 40309ULL, 58519ULL, 75077ULL, 97439ULL}) {
        EXPECT_FALSE(PrimeTest::isPrime(n)) << n;
        EXPECT_FALSE(gmpPrime(n)) << n;
    }
}

}  // namespace
