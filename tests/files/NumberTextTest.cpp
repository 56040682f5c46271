// The numbers of a sieve file's lines, read and written: the bounds of each
// field (where the quick run of digits ends and the checked one takes over),
// and every width of number written back digit for digit.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "files/OutputFile.h"
#include "files/SieveLines.h"

namespace {

struct CandidateCase {
    const char* line;
    int fields;
    bool inRange;
    int64_t first;
    int32_t second;
};

TEST(SieveLinesTest, CandidateFieldsAtTheirBounds) {
    const CandidateCase cases[] = {
        {"999999999999999999 1", 2, true, 999999999999999999, 1},           // 18 digits, the quick run
        {"1000000000000000000 1", 2, true, 1000000000000000000, 1},         // 19, one checked digit
        {"9223372036854775807 1", 2, true, INT64_MAX, 1},
        {"9223372036854775808 1", 2, false, 0, 0},
        {"-9223372036854775808 1", 2, true, INT64_MIN, 1},
        {"-9223372036854775809 1", 2, false, 0, 0},
        {"99999999999999999999 1", 2, false, 0, 0},
        {"0000000000000000000000000012 7", 2, true, 12, 7},                 // zeros past the quick run
        {"5 2147483647", 2, true, 5, INT32_MAX},
        {"5 2147483648", 2, false, 0, 0},
        {"5 -2147483648", 2, true, 5, INT32_MIN},
        {"5 -2147483649", 2, false, 0, 0},
        {"5 123456789012345678", 2, false, 0, 0},                           // too large within the quick run
        {"5 00000000000000000000000000002147483647", 2, true, 5, INT32_MAX},
        {" \t+42\t-7", 2, true, 42, -7},
        {"42", 1, true, 42, 0},
        {"x 1", 0, true, 0, 0},
    };
    for (const CandidateCase& c : cases) {
        int fields = -1;
        int64_t first = 0;
        int32_t second = 0;
        const SieveLines::Scan scan = SieveLines::scanCandidate(c.line, fields, first, second);
        EXPECT_EQ(fields, c.fields) << c.line;
        EXPECT_EQ(scan == SieveLines::Scan::Numbers, c.inRange) << c.line;
        if (!c.inRange) continue;
        if (c.fields >= 1) {
            EXPECT_EQ(first, c.first) << c.line;
        }
        if (c.fields == 2) {
            EXPECT_EQ(second, c.second) << c.line;
        }
    }
}

using OutputFileTest = FilesFixture;

TEST_F(OutputFileTest, NumbersOfEveryWidthAreWrittenAsDecimals) {
    std::vector<int64_t> values = {0, INT64_MAX, INT64_MIN, INT64_MIN + 1};
    for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
        for (int64_t v : {power - 1, power, power + 1, 7 * power + 3}) values.insert(values.end(), {v, -v});
    }
    std::string expected;
    // A small buffer, so that numbers also meet its end.
    OutputFile out(7);
    ASSERT_TRUE(out.tryOpen(path("numbers.txt")));
    for (int64_t v : values) {
        out.putNumber(v);
        out.put(' ');
        expected += std::to_string(v) + ' ';
    }
    ASSERT_TRUE(out.finish(false));
    std::ifstream in(path("numbers.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
}

}  // namespace
