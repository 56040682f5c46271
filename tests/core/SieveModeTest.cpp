// The mode word's masks: the type code and the fixed-k test.
#include <gtest/gtest.h>

#include "core/SieveMode.h"

TEST(SieveMode, CodeDropsVariantFlags) {
    EXPECT_EQ(modeCode(0x4083u), 0x83u);
    EXPECT_EQ(modeCode(0x40Fu), 0xFu);
    EXPECT_EQ(modeCode(0x2101u), 0x101u);
}
