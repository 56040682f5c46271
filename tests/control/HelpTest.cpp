// The help texts that carry facts: the type lists printed from the catalogue,
// the layout of -ht, the options text and the version banner.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "control/Help.h"

namespace {
// Cuts what print writes to standard output at its newlines. A final newline closes the last line
// without adding another, so "a\n\n" gives "a" and "": an empty last element means that the text
// ends with a blank line. Googletest holds one capture of standard output at a time, so print must
// not start its own.
std::vector<std::string> linesOf(const std::function<void()>& print) {
    testing::internal::CaptureStdout();
    print();
    std::istringstream text(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(HelpTypes, NormalListShowsBothNamesForTypes3To7) {
    const auto lines = linesOf(Help::printNormalTypes);
    // Types 0 to 20 make 21 lines and the closing blank line makes 22. The size is an ASSERT
    // because the indexed reads below are unchecked and would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "0 : k.b^n+1");
    EXPECT_EQ(lines[3], "3 : SG: k.b^n-1 & k.b^(n+1)-1 if genzed chains, k.b^n-1 & 2k.b^n-1 if not.");
    EXPECT_EQ(lines[4], "4 : CC: k.b^n+1 & k.b^(n+1)+1 if genzed chains, k.b^n+1 & 2k.b^n+1 if not.");
    EXPECT_EQ(lines[5],
              "5 : BiTwin: k.b^n+/-1 & k.b^(n+1)+/-1 if genzed chains, k.b^n+/-1 & 2k.b^n+/-1 if not.");
    EXPECT_EQ(lines[6], "6 : Twin/SG: k.b^n+/-1 & k.b^(n+1)-1 if genzed chains, k.b^n+/-1 & 2k.b^n-1 if not.");
    EXPECT_EQ(lines[7], "7 : Twin/CC: k.b^n+/-1 & k.b^(n+1)+1 if genzed chains, k.b^n+/-1 & 2k.b^n+1 if not.");
    EXPECT_EQ(lines[8], "8 : LP: k.b^n+/-1 & k.b^(n-1)+1 & k.b^(n+1)+1");
    EXPECT_EQ(lines[20], "20 : b^n-k with k fixed");
    EXPECT_EQ(lines[21], "");
}

TEST(HelpTypes, PrimorialListHas18Types) {
    const auto lines = linesOf(Help::printPrimorialTypes);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "0 : k.n#+1");
    EXPECT_EQ(lines[13], "13 : AP: n#+2k-1");
    EXPECT_EQ(lines[17], "17 : PrimoProth: k#.2^n-1 with k fixed");
    EXPECT_EQ(lines[18], "");
}

TEST(HelpTypes, TypesTextFramesBothLists) {
    const auto lines = linesOf(Help::printTypes);
    ASSERT_EQ(lines.size(), 3u + 22u + 1u + 19u);
    EXPECT_EQ(lines[0], "The available types of sieve are :");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "     - If not using primorial mode (no option -u) :");
    EXPECT_EQ(lines[3], "0 : k.b^n+1");
    EXPECT_EQ(lines[25], "     - If using primorial mode (option -u) :");
    EXPECT_EQ(lines[26], "0 : k.n#+1");
}

TEST(HelpTexts, OptionsListLayout) {
    const auto lines = linesOf(Help::printOptions);
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Here is the list of all additional command line options.");
    EXPECT_EQ(lines[2], "(These options may also be changed using the interactive menu).");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "-own :        Worker Thread Priority Normal.");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[13], "              Note : The five previous options are mutually exclusive !");
    EXPECT_EQ(lines[16], "-osg[=\"string\"]:Pass the file to KVEX (with <string> as parameters) when complete.");
    EXPECT_EQ(lines[19], "-osk[=nnnn] : Stop when k gets to nnnn (default = 1)(autoincrement mode only).");
    // 47.7 is the default bitmap of 400000000 bits written in megabytes: 400000000 / 8 / 1048576 =
    // 47.68. If that default changes, this text has to follow.
    EXPECT_EQ(lines[21], "-ob[=dd.d] :  Set max RAM to use for the bitmap(default=47.7Mb.).");
    EXPECT_EQ(lines[25], "-ot[=nn] :    Sieve with nn threads (default=1; -ot alone or -ot=0 : every processor).");
    EXPECT_EQ(lines[26], "              Note : more threads than processors are allowed, but bring nothing.");
    EXPECT_EQ(lines[28], "-ol :         Append the removed k's or n's in a file.");
    EXPECT_EQ(lines[29], "");
    EXPECT_EQ(lines[30], "-sd=file :    Duplicate the file, for sieving on several machines.");
    EXPECT_EQ(lines[31], "-sm=dir :     Merge the sieved copies in dir into dir/Merged.crb.");
    EXPECT_EQ(lines[37], "");
}

TEST(HelpTexts, UsageNamesNineWaysAndAboutStartsWithTheVersion) {
    const auto usage = linesOf(Help::printUsage);
    int ways = 0;
    // The size is tested first so that both indexed reads stay inside the line. Lines are counted,
    // not distinct digits, so a number printed twice would count twice.
    for (const std::string& line : usage)
        if (line.size() > 2 && line[0] >= '0' && line[0] <= '8' && line[1] == ')') ++ways;
    EXPECT_EQ(ways, 9);
    const auto about = linesOf(Help::printAbout);
    ASSERT_EQ(about.size(), 4u);
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test; whatever follows "2.82." may change freely.
    EXPECT_EQ(about[0].rfind("Cribler 2.82.", 0), 0u);
    EXPECT_EQ(about[3], "");
}
}  // namespace
