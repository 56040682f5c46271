// The start-up tables against GMP's primality test.
#include <gmp.h>
#include <gtest/gtest.h>

#include "core/Tables.h"

TEST(SmallPrimeTable, HoldsTheFirstOddPrimesAndASentinel) {
    Tables::build();
    mpz_t p;
    mpz_init_set_ui(p, 2);
    for (int i = 0; i < SmallPrimeCount; ++i) {
        mpz_nextprime(p, p);
        ASSERT_EQ(SmallPrimeTable[i], mpz_get_ui(p)) << "entry " << i;
    }
    mpz_clear(p);
    EXPECT_EQ(SmallPrimeTable[SmallPrimeCount - 1], 274579u);
    EXPECT_EQ(SmallPrimeTable[SmallPrimeCount], 0x7fffffffu);
}

TEST(BitMasks, AreSingleBitsAndTheirComplements) {
    Tables::build();
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(BitMasks[i], 1u << i);
        EXPECT_EQ(ClearMasks[i], ~(1u << i));
    }
}
