// Reading and saving sieve files: round trips through every store kind and
// both header forms, the reader's edge cases and messages, malformed files,
// append mode and the backup file.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "files/SieveFile.h"

namespace {

// The tests steer SieveFile through the globals params, options and store. read() fills store and
// params, and save() takes the range, mode, base and type letter from params, so a test either
// reads a file first or sets those fields by hand.
class SieveFileTest : public FilesFixture {
protected:
    // Reads name from the scratch directory into `got` and, as the continue
    // flow does, into params; the output goes to `printed`.
    bool read(const std::string& name) {
        testing::internal::CaptureStdout();
        got = SieveFile::read(path(name));
        printed = testing::internal::GetCapturedStdout();
        // A refused file leaves params as they were, while an accepted one overwrites them.
        // strike() depends on this, because it turns a value into a bitmap index with the
        // params.rangeMin stored here.
        if (got) got->storeInto(params);
        return got.has_value();
    }

    void save(const std::string& name, bool append, int64_t p) {
        testing::internal::CaptureStdout();
        // p is the next prime to sieve with, not the header's value: the header gets p - 1, so p =
        // 2000 is saved as 1999. With append set no header is written and p leaves no trace in the
        // file.
        SieveFile::save(path(name), append, p, rules);
        printed = testing::internal::GetCapturedStdout();
    }

    // Removes value the way the strike loops do, whatever the store.
    static void strike(int64_t value) {
        if (store.isBitmap) {
            // Bit i stands for rangeMin + i, so with rangeMin 3 the value 9 is bit 6.
            CandidateStore::clearBit(static_cast<uint32_t>(value - params.rangeMin));
        } else if (store.isFastArray) {
            ASSERT_TRUE(FastArray::remove(value));
        } else {
            uint64_t* const end = store.array + store.entryCount;
            // The search compares whole entries, so a value that already carries RemovedMark is
            // not found and striking it twice fails the test. The entry keeps its place until the
            // next save compacts the array.
            uint64_t* entry = std::find(store.array, end, static_cast<uint64_t>(value));
            ASSERT_NE(entry, end);
            *entry |= RemovedMark;
        }
        // In the two array branches a failed ASSERT returns from strike() before this line, so the
        // count drops only for a value that was really there.
        --store.survivors;
    }

    std::string printed;
    std::optional<SieveFile::Contents> got;  // what the last read returned
    SieveFile::SaveRules rules;              // what the saves are given
};

// The last two are both fast arrays; store.maskMode tells them apart.
enum class Kind { Bitmap, Array, FastMask, FastModulo };

struct RoundTrip {
    const char* name;
    int64_t threshold;
    // After the sieved-to value come the type letter, the chain length, the base and the mode in
    // decimal. The ABC form puts the k factors in front and starts these fields after
    // "//Cribler:".
    const char* header;
    std::vector<int64_t> values;  // first column of the lines
    // An empty string marks a fixed-k case, for which linesOf() builds the lines the other way
    // round.
    const char* fixed;            // second column
    Kind kind;
};

// The threshold counts bits: 960 is the budget of 120 bytes mentioned below. The values from 2 to
// 999999 span about a million bits, more than the thresholds 100, 800000 and 960, which keeps
// those three cases off the bitmap.
const RoundTrip roundTrips[] = {
    {"Bitmap", 400000000, "1000000000:P:1:2:1\n", {3, 5, 9, 11, 1001}, "100", Kind::Bitmap},
    {"Array", 100, "1000:M:1:10:2\n", {2, 40000, 40001, 500000, 999999}, "7", Kind::Array},
    {"FastArrayMask", 800000, "1000000000000:T:1:6:3\n", {2, 40000, 40001, 500000, 999999}, "7",
     Kind::FastMask},
    // Budget 120 bytes: 8 slots would need 128, so 7 slots modulo 7.
    {"FastArrayModulo", 960, "1000000000000:P:1:10:1\n", {2, 40000, 40001, 500000, 999999}, "7",
     Kind::FastModulo},
    {"KFactorHeader", 400000000, "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n", {1}, "",
     Kind::Bitmap},
};

class RoundTripTest : public SieveFileTest, public testing::WithParamInterface<RoundTrip> {};

// Builds the file text a case should give, without the line of the value skip. The values are all
// positive, so a skip of -1 leaves nothing out.
std::string linesOf(const RoundTrip& c, int64_t skip) {
    std::string text = c.header;
    for (int64_t v : c.values) {
        if (v == skip) continue;
        if (*c.fixed == '\0')
            text += "1 " + std::to_string(v + 99) + "\n";  // fixed-k: k 1, n = v + 99
        else
            text += std::to_string(v) + " " + c.fixed + "\n";
    }
    return text;
}

// The file must come back byte for byte from a save with nothing struck, then without exactly the
// two struck lines, and then the same once more from the store that the save has compacted.
TEST_P(RoundTripTest, ReadsSavesAndCompacts) {
    const RoundTrip& c = GetParam();
    // The reader chooses the kind of store while it reads, so the threshold has to be in place
    // before read().
    options.BitmapThreshold = c.threshold;
    const std::string original = linesOf(c, -1);
    write("sieve.txt", original);
    ASSERT_TRUE(read("sieve.txt")) << printed;
    switch (c.kind) {
    case Kind::Bitmap: EXPECT_TRUE(store.isBitmap); break;
    case Kind::Array: EXPECT_FALSE(store.isBitmap || store.isFastArray); break;
    case Kind::FastMask:
    case Kind::FastModulo:
        EXPECT_TRUE(store.isFastArray);
        EXPECT_EQ(store.maskMode, c.kind == Kind::FastMask);
        break;
    }
    EXPECT_EQ(store.survivors, c.values.size());
    // storeInto() does not take over the type letter, but save() writes it, so it is recovered
    // from the header. The search for ":P:" comes first because in the ABC form the first colon is
    // followed by the sieved-to value 999, not by the letter.
    params.typeLetter = original.find(":P:") != std::string::npos ? 'P' : original[original.find(':') + 1];
    // Since save() writes p - 1, a p one above the value read gives the same header again: 1000
    // becomes 1001 and is written as 1000.
    const int64_t p = params.sievedTo + 1;

    save("sieve.txt", false, p);
    EXPECT_EQ(contents("sieve.txt"), original);

    // The case with a single value has no third one to strike.
    if (c.values.size() < 2) return;
    const int64_t first = c.values.front();
    strike(first);
    // One value from the front and one from the middle: striking the first would show a save that
    // moves rangeMin, and the third leaves a gap that compaction has to close.
    strike(c.values[2]);
    save("sieve.txt", false, p);
    std::string expected = linesOf(c, first);
    const std::string gone = std::to_string(c.values[2]) + " " + c.fixed + "\n";
    // linesOf() skips one value only, so the second line is cut out as text. The search would also
    // match the tail of a longer number, such as "9 100" inside "19 100"; no earlier line in the
    // table ends that way.
    expected.erase(expected.find(gone), gone.size());
    EXPECT_EQ(contents("sieve.txt"), expected);
    EXPECT_EQ(store.survivors, c.values.size() - 2);
    // Saving writes the file, never the range of the sieve.
    EXPECT_EQ(params.rangeMin, first);
    // Both ends stay even though the first value is gone. A bitmap names its candidates by their
    // distance from rangeMin, so moving it without shifting the bits would rename every candidate.
    EXPECT_EQ(params.rangeMax, c.values.back());
    if (c.kind == Kind::Array) {
        // In the plain array the save drops the marked entries themselves, so the length falls
        // from 5 to 3 along with the survivors.
        EXPECT_EQ(store.entryCount, c.values.size() - 2);
    }
    // The compacted store saves the same again.
    save("sieve.txt", false, p);
    EXPECT_EQ(contents("sieve.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTripTest, testing::ValuesIn(roundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SieveFileTest, KFactorHeaderFields) {
    write("kf.txt", "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n1 105\n");
    ASSERT_TRUE(read("kf.txt")) << printed;
    EXPECT_TRUE(params.kIsProduct);
    EXPECT_EQ(params.kFactors, (std::vector<uint64_t>{3, 5, 7}));
    EXPECT_EQ(params.sievedTo, 999);
    EXPECT_EQ(params.base, 2u);
    // The header's 321 is decimal for 0x141.
    EXPECT_EQ(params.mode, 0x141u);
    EXPECT_EQ(params.varLetter, 'n');
    // The first column holds 1 because the real k, 3*5*7 = 105, is carried by the factors in the
    // header.
    EXPECT_EQ(params.fixedValue, 1);
    EXPECT_EQ(params.rangeMin, 100);
    EXPECT_EQ(params.rangeMax, 105);
    EXPECT_EQ(printed,
              "Opened the input file - counting the number of n's and finding the range of n...\n"
              "The file contains 2 n's - using bitmap : allocating 0.0Kb of RAM...\n"
              "...succeeded\n");
}

// The reader hands back what it read and writes none of the sieve's
// parameters, whether it accepts the file or refuses it; the flow that asked
// stores the values.
TEST_F(SieveFileTest, ReadHandsBackWhatItReadAndLeavesParamsAlone) {
    // The values set here differ from the headers of the files read below, so a reader that wrote
    // any of them into params would be noticed.
    params = SieveParams{};
    params.mode = 0x3;
    params.base = 10;
    params.chainLength = 7;
    params.sievedTo = 12345;
    params.fixedValue = 77;
    params.rangeMin = 5;
    params.rangeMax = 6;
    params.varLetter = 'k';
    const SieveParams before = params;
    // Leaves out typeLetter and typeIndex, which are checked separately after storeInto().
    const auto unchanged = [&before] {
        return params.mode == before.mode && params.base == before.base && params.chainLength == before.chainLength &&
               params.sievedTo == before.sievedTo && params.fixedValue == before.fixedValue &&
               params.rangeMin == before.rangeMin && params.rangeMax == before.rangeMax &&
               params.kIsProduct == before.kIsProduct && params.kFactors == before.kFactors &&
               params.varLetter == before.varLetter;
    };
    write("kf.txt", "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n1 105\n");
    write("y.txt", "1000:Y:4:3:29\n14 101\n28 101\n");
    write("bad.txt", "1000:P:1:2:1\n3 100\n5 101\n");
    testing::internal::CaptureStdout();
    // Calls SieveFile::read directly, because the fixture's read() would store the result into
    // params and hide what is being tested.
    const std::optional<SieveFile::Contents> kf = SieveFile::read(path("kf.txt"));
    EXPECT_TRUE(unchanged());
    const std::optional<SieveFile::Contents> y = SieveFile::read(path("y.txt"));
    EXPECT_TRUE(unchanged());
    // bad.txt is refused only at its second candidate line, where n changes from 100 to 101. By
    // then the header and one value have been read, so this covers a refusal halfway through.
    EXPECT_FALSE(SieveFile::read(path("bad.txt")));
    EXPECT_FALSE(SieveFile::read(path("missing.txt")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(unchanged());
    ASSERT_TRUE(kf);
    EXPECT_EQ(kf->mode, 0x141u);
    EXPECT_EQ(kf->base, 2u);
    EXPECT_TRUE(kf->kIsProduct);
    EXPECT_EQ(kf->kFactors, (std::vector<uint64_t>{3, 5, 7}));
    EXPECT_EQ(kf->sievedTo, 999);
    EXPECT_EQ(kf->varLetter, 'n');
    EXPECT_EQ(kf->fixedValue, 1);
    EXPECT_EQ(kf->rangeMin, 100);
    EXPECT_EQ(kf->rangeMax, 105);
    EXPECT_FALSE(kf->parityRestricted);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->mode, 29u);
    EXPECT_EQ(y->base, 3u);
    EXPECT_EQ(y->chainLength, 4);
    EXPECT_FALSE(y->kIsProduct);
    EXPECT_EQ(y->varLetter, 'k');
    EXPECT_EQ(y->fixedValue, 100);  // the file's n + 1 shifted back
    EXPECT_EQ(y->rangeMin, 14);
    EXPECT_EQ(y->rangeMax, 28);
    // With the odd base 3 an odd k would make k.3^n+1 and k.3^n-1 even, so only even k are
    // candidates; 14 and 28 fit that.
    EXPECT_TRUE(y->parityRestricted);
    // Stored, the values are the sieve's; the letters and type stay.
    params.typeLetter = 'T';
    params.typeIndex = 4;
    y->storeInto(params);
    EXPECT_EQ(params.mode, 29u);
    EXPECT_EQ(params.base, 3u);
    EXPECT_EQ(params.chainLength, 4);
    EXPECT_EQ(params.sievedTo, 1000);
    EXPECT_EQ(params.fixedValue, 100);
    EXPECT_EQ(params.rangeMin, 14);
    EXPECT_EQ(params.rangeMax, 28);
    // The file says Y, yet T stays. This is why the tests that save after a read set typeLetter
    // themselves.
    EXPECT_EQ(params.typeLetter, 'T');
    EXPECT_EQ(params.typeIndex, 4);
}

// For this mode the file holds n + 1 while params hold n. The shift has to be undone on reading
// and redone on saving: 101 becomes 100 in memory and 101 again on disk. Missing one of the two
// would move n by one with each round trip.
TEST_F(SieveFileTest, ExponentShiftOfTheChainTypes) {
    write("y.txt", "1000:Y:1:2:29\n15 101\n");
    ASSERT_TRUE(read("y.txt"));
    EXPECT_EQ(params.fixedValue, 100);
    params.typeLetter = 'Y';
    save("y.txt", false, 1001);
    EXPECT_EQ(contents("y.txt"), "1000:Y:1:2:29\n15 101\n");

    // The shift hangs on the bit 0x10 but not on it alone: Primorial cancels it, and Doubling
    // cancels it for base 3 but not for base 2. Mode 0x3 has no 0x10 and is not shifted.
    EXPECT_TRUE(SieveFile::shiftsExponent(0x10, 3));
    EXPECT_FALSE(SieveFile::shiftsExponent(0x10 | Mode::Primorial, 2));
    EXPECT_FALSE(SieveFile::shiftsExponent(0x10 | Mode::Doubling, 3));
    EXPECT_TRUE(SieveFile::shiftsExponent(0x10 | Mode::Doubling, 2));
    EXPECT_FALSE(SieveFile::shiftsExponent(0x3, 2));
}

// In a fixed-k file the store holds the second column. The 3 goes to fixedValue, n = 1000 becomes
// the whole range, and the save has to put k back in front.
TEST_F(SieveFileTest, FixedKFileExchangesTheColumns) {
    write("fk.txt", "1000:P:1:2:257\n3 1000\n");
    ASSERT_TRUE(read("fk.txt"));
    EXPECT_EQ(params.fixedValue, 3);
    EXPECT_EQ(params.rangeMin, 1000);
    EXPECT_EQ(params.rangeMax, 1000);
    EXPECT_TRUE(store.isBitmap);
    params.typeLetter = 'P';
    save("fk.txt", false, 1001);
    EXPECT_EQ(contents("fk.txt"), "1000:P:1:2:257\n3 1000\n");
}

TEST_F(SieveFileTest, FixedKLinesStayFixedKInAnArray) {
    // The n from 100 to 50000 do not fit a bitmap of 10 bits, so this sends the exchanged columns
    // through the plain array, whose lines must come out in the same order as those from a bitmap.
    options.BitmapThreshold = 10;
    write("fk.txt", "5:P:1:2:258\n7 100\n7 50000\n");
    ASSERT_TRUE(read("fk.txt"));
    ASSERT_FALSE(store.isBitmap || store.isFastArray);
    params.typeLetter = 'P';
    save("fk.txt", false, 6);
    EXPECT_EQ(contents("fk.txt"), "5:P:1:2:258\n7 100\n7 50000\n");
}

struct ReadCase {
    const char* name;
    const char* text;
    bool ok;
    const char* message;  // a line the reader must print; for a file read, its last value
    int64_t sievedTo = -1;  // when not -1, the sieved-to value read
};

// Many cases sit on the edge of a range. 9223372036854775807 is 2^63 - 1, 4294967296 is 2^32,
// 2147483647 is 2^31 - 1, and 4611686018427387904 is 2^62, the last value accepted for mode 512.
// 4294967299 is 2^32 + 3, which would pass for k = 3 if cut to 32 bits. For a shifted type the n
// in the file must be at least 1, since 0 would turn into -1. Mode 16385 is 0x4001, mode 1 with
// the EvenK bit added.
const ReadCase readCases[] = {
    {"NoFinalNewline", "1000:P:1:2:1\n3 100\n5 100", true, "5"},
    {"NotIncreasing", "1000:P:1:10:1\n5 100\n10 100\n7 100\n", false,
     "The numbers in the file are not strictly increasing : I saw 10 followed by 7!"},
    {"Equal", "1000:P:1:2:1\n5 100\n5 100\n", false,
     "The numbers in the file are not strictly increasing : I saw 5 followed by 5!"},
    {"HeaderOnly", "1000:P:1:2:1\n", false, "The file is empty - there are no k's to sieve"},
    {"EmptyFile", "", false, "The file is empty - there are no k's to sieve"},
    {"BadHeader", "abc:def\n1 2\n", false,
     "The file does not appear to be valid (the first line is wrong!)"},
    {"BadMarker", "ABC 3*2^$b+1 //Cribler:junk\n1 2\n", false,
     "The file does not appear to be valid (the first line is wrong!)"},
    {"HeaderFieldTooLarge", "1000:P:1:99999999999:1\n1 2\n", false,
     "The file does not appear to be valid (the first line is wrong!)"},
    {"ValueTooLarge", "1000:P:1:2:1\n99999999999999999999 100\n", false,
     "The line '99999999999999999999 100' holds a number out of range!"},
    {"NegativeValue", "1000:P:1:2:1\n-5 100\n", false,
     "The line '-5 100' holds a number out of range!"},
    {"RemovedMarkValue", "1000:P:1:2:1\n9223372036854775807 100\n", false,
     "The line '9223372036854775807 100' holds a number out of range!"},
    {"ExponentTooLarge", "1000:P:1:2:1\n5 4294967296\n", false,
     "The line '5 4294967296' holds a number out of range!"},
    {"GarbageBetweenLines", "1000:P:1:2:1\n3 100\nfoo bar\n\n5 100\n", true, "5"},
    // One n (or k) per file: a second one is refused, naming its line.
    {"SecondN", "1000:P:1:2:1\n3 1000\n5 1001\n", false,
     "The line '5 1001' does not have the n of the lines before it (1000)!"},
    {"SecondNLater", "1000:P:1:2:1\n3 1000\n5 1000\n7 999\n9 1000\n", false,
     "The line '7 999' does not have the n of the lines before it (1000)!"},
    {"SecondK", "1000:P:1:2:257\n3 100\n5 101\n", false,
     "The line '5 101' does not have the k of the lines before it (3)!"},
    // Blank lines are skipped wherever they stand; the header keeps its value.
    {"BlankAfterHeader", "1000:P:1:2:1\n\n3 100\n5 100\n", true, "5", 1000},
    {"BlanksBeforeHeader", "\n \t\n1000:P:1:2:1\n \n3 100\n", true, "3", 1000},
    {"CrlfBlank", "1000:P:1:2:1\r\n\r\n3 100\r\n", true, "3", 1000},
    // A UTF-8 byte-order mark in front of the header is no part of the sieved-to value.
    {"ByteOrderMark", "\xEF\xBB\xBF" "1000:P:1:2:1\n3 100\n", true, "3", 1000},
    // Headers and columns whose arithmetic would leave the sieve's range.
    {"BaseZero", "1000:P:1:0:1\n3 100\n", false,
     "The first line gives the base 0, but a base must be at least 2!"},
    {"BaseOne", "1000:P:1:1:1\n3 100\n", false,
     "The first line gives the base 1, but a base must be at least 2!"},
    {"BaseNegative", "1000:P:1:-7:1\n3 100\n", false,
     "The first line gives the base -7, but a base must be at least 2!"},
    {"ChainTooLong", "1000:1:2147483647:2:21\n3 100\n", false,
     "The first line gives the chain length 2147483647, but it must lie between 3 and 100!"},
    {"ChainTooShort", "1000:1:-1:2:21\n3 100\n", false,
     "The first line gives the chain length -1, but it must lie between 3 and 100!"},
    {"NAtTheLimit", "1000:P:1:2:1\n3 2147483647\n", false,
     "The line '3 2147483647' holds a number out of range!"},
    {"NNegative", "1000:P:1:2:1\n3 -2147483648\n", false,
     "The line '3 -2147483648' holds a number out of range!"},
    {"ShiftedNZero", "1000:Y:1:2:29\n3 0\n", false, "The line '3 0' holds a number out of range!"},
    {"ShiftedNOne", "1000:Y:1:2:29\n3 1\n", true, "3"},
    // A fixed-k file's n stops below the largest value of its 32-bit column, as a new sieve's does.
    {"FixedKNAtTheLimit", "1000:P:1:2:257\n3 2147483647\n", false,
     "The line '3 2147483647' holds a number out of range!"},
    {"FixedKNBelowTheLimit", "1000:P:1:2:257\n3 2147483646\n", true, "2147483646"},
    {"FixedKBeyond32Bits", "1000:P:1:2:257\n4294967299 100\n", false,
     "The line '4294967299 100' holds a number out of range!"},
    {"FixedKNegative", "1000:P:1:2:257\n-3 100\n", false,
     "The line '-3 100' holds a number out of range!"},
    {"ProgressionPast2To62", "1000:A:1:2:512\n4611686018427387905 100\n", false,
     "The line '4611686018427387905 100' holds a number out of range!"},
    // Only one parity is a candidate of these families: a value of the other
    // would be kept unsieved, then dropped by the next save.
    {"EvenKOfBaseTwo", "1000:P:1:2:1\n3 100\n4 100\n", false,
     "The line '4 100' holds a k of a parity that this sieve leaves out!"},
    {"OddKOfBaseThree", "1000:P:1:3:1\n4 100\n5 100\n", false,
     "The line '5 100' holds a k of a parity that this sieve leaves out!"},
    {"EvenKWithEvenK", "1000:P:1:2:16385\n3 100\n4 100\n", true, "4"},
    {"EvenKOfBaseTen", "1000:P:1:10:1\n3 100\n4 100\n", true, "4"},
    {"KFactorNegative", "ABC -3*5*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n", false,
     "The file does not appear to be valid (the first line is wrong!)"},
    {"KFactorZero", "ABC 3*0*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n", false,
     "The file does not appear to be valid (the first line is wrong!)"},
    {"ProgressionAt2To62", "1000:A:1:2:512\n4611686018427387904 100\n", true,
     "4611686018427387904"},
};

class ReadCaseTest : public SieveFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCaseTest, EndsWithTheRightMessage) {
    const ReadCase& c = GetParam();
    write("in.txt", c.text);
    EXPECT_EQ(read("in.txt"), c.ok);
    // An accepted file is known by the last value it holds; a refused one by its message.
    if (c.ok) {
        // Values must be strictly increasing, so the last one read is rangeMax. For the fixed-k
        // cases that is an n, as in 2147483646.
        EXPECT_EQ(std::to_string(params.rangeMax), c.message) << printed;
    } else {
        // The added newlines make the message match a whole line, including when it is the first
        // thing printed.
        EXPECT_NE(("\n" + printed).find(std::string("\n") + c.message + "\n"), std::string::npos)
            << printed;
    }
    if (c.sievedTo != -1) {
        EXPECT_EQ(params.sievedTo, c.sievedTo);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadCaseTest, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SieveFileTest, MissingFileAndBackupFallback) {
    EXPECT_FALSE(read("none.txt"));
    EXPECT_EQ(printed, "Cannot open the input file\n");
    // Only the name with the tilde exists here. Asked for only.txt, the reader falls back to that
    // backup.
    write("only.txt~", "77:P:1:2:1\n9 10\n");
    ASSERT_TRUE(read("only.txt"));
    EXPECT_EQ(params.sievedTo, 77);
    EXPECT_EQ(params.rangeMin, 9);
}

TEST_F(SieveFileTest, NoHeaderKeepsTheDefaults) {
    params.chainLength = 4;
    write("bare.txt", "3 100\n5 100\n");
    ASSERT_TRUE(read("bare.txt"));
    EXPECT_EQ(params.sievedTo, 1);
    // Base 0 means that no header gave one; a header that says 0 itself is refused, as the
    // BaseZero case shows.
    EXPECT_EQ(params.base, 0u);
    EXPECT_EQ(params.mode, 1u);
    EXPECT_EQ(store.survivors, 2u);
    EXPECT_EQ(printed.find("Opened the input file"), std::string::npos);
}

TEST_F(SieveFileTest, HeaderWithoutColonGivesSievedToZero) {
    // A first line that is neither a candidate nor contains a colon is accepted as a header
    // without a value. With a colon, as in the BadHeader case, the same kind of text is refused.
    write("plain.txt", "some text\n3 100\n");
    ASSERT_TRUE(read("plain.txt"));
    EXPECT_EQ(params.sievedTo, 0);
}

TEST_F(SieveFileTest, OneHugeLineEndsCleanly) {
    // Read in 1023-byte pieces; each piece is a header without a colon.
    write("huge.txt", std::string(8 << 20, '7'));
    EXPECT_FALSE(read("huge.txt"));
    EXPECT_NE(printed.find("The file is empty - there are no k's to sieve"), std::string::npos);
    // The 8 MiB line makes over 8000 pieces, so a message printed for each of them would go far
    // beyond 400 characters.
    EXPECT_LT(printed.size(), 400u);  // the opening line is shown once
    // Here the long line stands between two candidates: its pieces must be skipped as garbage and
    // the 5 after it still be found.
    write("huge.txt", "1000:P:1:2:1\n3 100\n" + std::string(3 << 20, 'x') + "\n5 100\n");
    EXPECT_TRUE(read("huge.txt"));
    EXPECT_EQ(store.survivors, 2u);
}

TEST_F(SieveFileTest, SaveWithNoSurvivorsWritesTheHeaderAlone) {
    write("s.txt", "1000:P:1:2:1\n3 100\n");
    ASSERT_TRUE(read("s.txt"));
    strike(3);
    params.typeLetter = 'P';
    save("s.txt", false, 2000);
    EXPECT_EQ(contents("s.txt"), "1999:P:1:2:1\n");
    // The header alone is what the save leaves behind, and the reader refuses such a file as
    // empty, so a finished sieve cannot be continued from it.
    EXPECT_FALSE(read("s.txt"));
}

TEST_F(SieveFileTest, AppendKeepsTheEarlierLines) {
    write("parts.txt", "1000:P:1:2:1\n3 100\n");
    ASSERT_TRUE(CandidateStore::buildBitmap(10, 3));
    params.mode = 1;
    params.base = 2;
    // With rangeMin 20 the bits 1 and 9 are the values 21 and 29.
    params.rangeMin = 20;
    params.fixedValue = 100;
    CandidateStore::setBit(1);
    CandidateStore::setBit(9);
    save("parts.txt", true, 5000);
    EXPECT_EQ(contents("parts.txt"), "1000:P:1:2:1\n3 100\n21 100\n29 100\n");
    // The test does not set survivors after building the bitmap; the save counts the candidates it
    // writes and stores that number.
    EXPECT_EQ(store.survivors, 2u);
    EXPECT_FALSE(exists("parts.txt~"));
}

// For base 2 an even k repeats a smaller one, as 4.2^n+1 is 1.2^(n+2)+1, so mode 1 sieves odd k
// only. Even bits that are set must neither be written nor counted: of the six values 10 and 42
// drop out and four remain. The bits from 32 up check that this holds beyond the first 32 as well.
TEST_F(SieveFileTest, ParityRestrictedBitmapWritesOneParityOnly) {
    ASSERT_TRUE(CandidateStore::buildBitmap(40, 4));
    params.mode = 1;
    params.base = 2;
    params.rangeMin = 10;
    params.rangeMax = 49;
    params.fixedValue = 5;
    params.typeLetter = 'P';
    for (uint32_t i : {0u, 1u, 3u, 32u, 33u, 39u}) CandidateStore::setBit(i);  // 10 11 13 42 43 49
    save("p.txt", false, 101);
    EXPECT_EQ(contents("p.txt"), "100:P:1:2:1\n11 5\n13 5\n43 5\n49 5\n");
    EXPECT_EQ(store.survivors, 4u);
}

TEST_F(SieveFileTest, TwoSaveFilesReplacesTheOldBackup) {
    options.TwoSaveFiles = true;
    write("out.txt", "1000:P:1:2:1\n3 100\n5 100\n");
    write("out.txt~", "old backup\n");
    ASSERT_TRUE(read("out.txt"));
    strike(3);
    params.typeLetter = 'P';
    std::time_t now = 1700000000;
    // The clock stands still so that both time stamps are known and the whole output can be
    // compared. The lambda repeats the number instead of capturing now.
    currentTime = [] { return std::time_t{1700000000}; };
    save("out.txt", false, 2000);
    EXPECT_EQ(contents("out.txt"), "1999:P:1:2:1\n5 100\n");
    EXPECT_EQ(contents("out.txt~"), "1000:P:1:2:1\n3 100\n5 100\n");
    const std::string name = path("out.txt");
    EXPECT_EQ(printed, TimeOfDay(now) + " Saving results to " + name + "...\n" + TimeOfDay(now) +
                           " ...done.\n(The previous contents of " + name +
                           " have been placed in the file " + name + "~)\n");
    // The new contents are first written to the name with .saving added; after a completed save
    // nothing may be left under it.
    EXPECT_FALSE(exists("out.txt.saving"));
}

// The backup is never unlinked before its successor is whole: a save that
// finds no file to keep leaves it, and one made at the start of a run (the
// contents from before the run) stays through every save of that run.
TEST_F(SieveFileTest, BackupSurvivesEverySave) {
    struct Case {
        const char* name;
        bool fileThere;  // the sieve file exists before the first save
        bool keptForTheRun;
        // Without a kept backup, the second save moves the result of the first one, with its 1999
        // header, into the backup. A backup kept for the run still shows the text from before the
        // run.
        const char* backupAfter[2];  // after the first and the second save
    };
    const char* const before = "1000:P:1:2:1\n3 100\n5 100\n";
    const Case cases[] = {
        {"NoFileLeavesTheOldBackup", false, false, {"precious\n", "1999:P:1:2:1\n5 100\n"}},
        {"KeptForTheRun", true, true, {before, before}},
        {"EachSaveKeepsThePreviousOne", true, false, {before, "1999:P:1:2:1\n5 100\n"}},
    };
    for (const Case& c : cases) {
        options.TwoSaveFiles = true;
        // The cases share one fixture and one directory, so the rule and the out.txt of the case
        // before have to go first.
        rules.keptBackupOf.clear();
        std::remove(path("out.txt").c_str());
        // The candidates are read from a file of another name, so that out.txt can be absent
        // before the first save.
        write("in.txt", before);
        write("out.txt~", "precious\n");
        ASSERT_TRUE(read("in.txt"));
        params.typeLetter = 'P';
        if (c.fileThere) write("out.txt", before);
        if (c.keptForTheRun) {
            // keepBackup() copies the file and leaves the original in place. Naming the file in
            // keptBackupOf then tells the saves not to replace that backup.
            ASSERT_TRUE(SieveFile::keepBackup(path("out.txt")));
            rules.keptBackupOf = path("out.txt");
            EXPECT_EQ(contents("out.txt"), before) << c.name;
        }
        strike(3);
        for (int saves = 0; saves < 2; ++saves) {
            // The two saves write 1999 and 2999 in their headers, which tells their results apart
            // in the backup.
            save("out.txt", false, 2000 + 1000 * saves);
            EXPECT_EQ(contents("out.txt~"), c.backupAfter[saves]) << c.name << " save " << saves;
        }
        EXPECT_EQ(contents("out.txt"), "2999:P:1:2:1\n5 100\n") << c.name;
        EXPECT_FALSE(exists("out.txt~.saving")) << c.name;
    }
}

TEST_F(SieveFileTest, FirstSaveWithTwoSaveFilesHasNoBackupNote) {
    options.TwoSaveFiles = true;
    ASSERT_TRUE(CandidateStore::buildBitmap(1, 3));
    params.rangeMin = 5;  // odd, as the header of k.2^n+1 wants
    params.mode = 1;
    params.typeLetter = 'P';
    CandidateStore::setBit(0);
    save("new.txt", false, 11);
    EXPECT_EQ(contents("new.txt"), "10:P:1:2:1\n5 0\n");
    EXPECT_FALSE(exists("new.txt~"));
    EXPECT_EQ(printed.find("previous contents"), std::string::npos);
}

TEST_F(SieveFileTest, SaveTimeDoesNotCountAgainstTheRate) {
    static std::time_t fake = 1000;
    // Each reading of the clock is 7 seconds after the last. The save moves the samples by the
    // time between its start and its end, so 500 becomes 507; another reading in between would
    // make the shift 14. The counter is static because the lambda captures nothing.
    currentTime = [] { return fake += 7; };
    Progress::resetRateWindow();
    rateWindow.times[0] = 500;
    rateWindow.times[5] = 600;
    ASSERT_TRUE(CandidateStore::buildBitmap(1, 3));
    params.typeLetter = 'P';
    save("r.txt", false, 11);
    EXPECT_EQ(rateWindow.times[0], 507);
    EXPECT_EQ(rateWindow.times[5], 607);
    // A zero marks an unused sample. Moving it too would turn it into a time near the epoch and
    // spoil the rate.
    EXPECT_EQ(rateWindow.times[1], 0);  // empty samples stay empty
}

TEST_F(SieveFileTest, StaleTemporaryFileIsReplaced) {
    write("t.txt", "1:P:1:2:1\n3 100\n");
    // The leftover is plain text without a header, so any of it surviving in t.txt would show in
    // the comparison.
    write("t.txt.saving", "half a save from a killed process");
    ASSERT_TRUE(read("t.txt"));
    params.typeLetter = 'P';
    save("t.txt", false, 3);
    EXPECT_EQ(contents("t.txt"), "2:P:1:2:1\n3 100\n");
    EXPECT_FALSE(exists("t.txt.saving"));
}

TEST_F(SieveFileTest, SaveThroughASymbolicLinkKeepsTheLink) {
    write("real.txt", "1:P:1:2:1\n3 100\n");
    std::filesystem::create_symlink(path("real.txt"), path("link.txt"));
    options.TwoSaveFiles = true;
    ASSERT_TRUE(read("link.txt"));
    params.typeLetter = 'P';
    save("link.txt", false, 5);
    // Renaming the new file onto the link's own name would replace the link with a regular file
    // and leave real.txt at its old contents. The save has to write to the target, while the
    // backup takes its name from the link.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(contents("real.txt"), "4:P:1:2:1\n3 100\n");
    EXPECT_EQ(contents("link.txt~"), "1:P:1:2:1\n3 100\n");
}

TEST_F(SieveFileTest, ReadOnlyStaleTemporaryFileIsNoObstacle) {
    write("ro.txt", "1:P:1:2:1\n3 100\n");
    write("ro.txt.saving", "stale");
    // Opening this file for writing would be refused to anyone but root. Removing it needs write
    // permission on the directory only, so it can still be cleared out of the way.
    std::filesystem::permissions(path("ro.txt.saving"), std::filesystem::perms::owner_read);
    ASSERT_TRUE(read("ro.txt"));
    params.typeLetter = 'P';
    save("ro.txt", false, 5);
    EXPECT_EQ(contents("ro.txt"), "4:P:1:2:1\n3 100\n");
}

}  // namespace

TEST_F(SieveFileTest, ContinuedFileWeighsTheParityOfItsHeader) {
    // x = ln(1000) * 579e6 / (m * 1e6 * 1000) is 4.0 for every k and 2.0 for
    // odd k only: the header's base 2 without EvenK makes it a fastarray,
    // whatever run came before; with EvenK every k counts and it is an array.
    options.BitmapThreshold = 800000;
    std::string lines;
    // The step is 578002 and the start is 1, so every k is odd and the file passes the parity
    // check under both modes. The last k is 577423999, far too wide a range for a bitmap of 800000
    // bits.
    for (int64_t i = 0; i < 1000; ++i) lines += std::to_string(1 + 2 * 289000 * i + 2 * i) + " 1000\n";
    // Both modes read the same lines one after the other, so the second choice of store also shows
    // that nothing of the first read carries over.
    for (SieveMode mode : {0x1u, 0x4001u}) {
        write("sparse.txt", std::to_string(1000000) + ":P:1:2:" + std::to_string(mode) + "\n" + lines);
        ASSERT_TRUE(read("sparse.txt"));
        EXPECT_EQ(store.isFastArray, mode == 0x1u) << "mode " << mode;
        EXPECT_EQ(got->parityRestricted, mode == 0x1u);
    }
}
