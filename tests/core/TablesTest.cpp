// The start-up tables against GMP's primality test.
#include <gmp.h>
#include <gtest/gtest.h>

#include "core/Tables.h"

TEST(SmallPrimeTable, HoldsTheFirstOddPrimes) {
    Tables::build();
    mpz_t p;
    // Starting from 2 makes the first mpz_nextprime give 3, so entry 0 must be 3 and the table
    // leaves out 2.
    mpz_init_set_ui(p, 2);
    for (int i = 0; i < SmallPrimeCount; ++i) {
        mpz_nextprime(p, p);
        ASSERT_EQ(SmallPrimeTable[i], mpz_get_ui(p)) << "entry " << i;
    }
    mpz_clear(p);
    EXPECT_EQ(SmallPrimeTable[SmallPrimeCount - 1], 274579u);
}
