// Lines as a 1024-byte fgets buffer sees them, across the reader's own
// buffer boundaries, and again after a rewind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilesFixture.h"
#include "files/LineReader.h"

namespace {

using LineReaderTest = FilesFixture;

// Reads from the current position until next returns null. Each line is copied into a string, so
// the result does not depend on the reader's buffer.
std::vector<std::string> allLines(LineReader& reader) {
    std::vector<std::string> lines;
    while (const char* line = reader.next()) lines.emplace_back(line);
    return lines;
}

TEST_F(LineReaderTest, LongLinesComeInPiecesOf1023) {
    const std::string a(1022, 'a'), b(1023, 'b'), c(2500, 'c');
    write("long.txt", a + "\n" + b + "\n" + c);
    LineReader reader;
    ASSERT_TRUE(reader.open(path("long.txt")));
    // A piece holds 1023 characters, the newline included. The 1022 a's fit with theirs; the 1023
    // b's fill a piece, so their newline comes alone and reads as an empty line. The 2500 c's
    // split into 1023, 1023 and 454.
    const std::vector<std::string> expected = {a, b, "", c.substr(0, 1023), c.substr(1023, 1023),
                                               c.substr(2046)};
    EXPECT_EQ(allLines(reader), expected);
    EXPECT_FALSE(reader.failed());
}

TEST_F(LineReaderTest, EveryLineOfAFileLargerThanTheBuffer) {
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 300000; ++i) {
        expected.push_back(std::to_string(1000000007LL * i) + " " + std::to_string(i % 977));
        text += expected.back() + "\n";
    }
    text.pop_back();  // no final newline
    write("big.txt", text);
    LineReader reader;
    ASSERT_TRUE(reader.open(path("big.txt")));
    EXPECT_EQ(allLines(reader), expected);
    // The reader stands at the end of the file here, so rewind has to undo that as well as the
    // position.
    reader.rewind();
    EXPECT_EQ(allLines(reader), expected);
}

// An empty file opens and ends at once; a missing one already fails to open.
TEST_F(LineReaderTest, EmptyAndMissingFiles) {
    write("empty.txt", "");
    LineReader reader;
    ASSERT_TRUE(reader.open(path("empty.txt")));
    EXPECT_EQ(reader.next(), nullptr);
    LineReader missing;
    EXPECT_FALSE(missing.open(path("missing.txt")));
}

}  // namespace
