// The services menu: each service runs from its entry, the sieve values and
// the services' texts are reset after each one (so the next service asks
// again), and Merge's directory stays.
#include <gtest/gtest.h>

#include "control/ConsoleSession.h"
#include "services/ServicesMenu.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

class ServicesMenuTest : public ConsoleSession {};

TEST_F(ServicesMenuTest, EachServiceRunsAndTheTextsAreResetBetweenThem) {
    directory().write("t.txt", "1000:P:1:2:1\n3 10\n5 10\n");
    options.mergeDirectoryText = "elsewhere";
    options.typeText = "12";
    answers("0\nt.txt\n2\n100\ny\n2\nt.txt\n1\n80\n\nn\n");
    const std::string shown = output([] { ServicesMenu::run(&MainLoop::resetDefaults); });
    EXPECT_TRUE(contains(shown, "\nAvailable Services are :\n\t0 : Sieve across multiple machines - Duplicate.\n"
                                "\t1 : Sieve across multiple machines - Merge.\n"
                                "\t2 : Primality test on several machines - Split.\n"));
    EXPECT_TRUE(contains(shown, "They are called 1100_t.txt, and 1200_t.txt"));
    EXPECT_TRUE(contains(shown, "Any more Service ? (n) : "));
    EXPECT_EQ(directory().read("t.txt_80_1"), "1000:P:1:2:1\n3 10\n5 10\n");
    EXPECT_TRUE(options.serviceFileText.empty());
    EXPECT_TRUE(options.countText.empty());
    EXPECT_TRUE(options.rangeText.empty());
    EXPECT_TRUE(options.typeText.empty());
    EXPECT_EQ(options.mergeDirectoryText, "elsewhere");
    EXPECT_FALSE(ended);
}
}  // namespace
