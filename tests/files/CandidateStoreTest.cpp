// The choice of store kind and its size, and the three stores' own
// operations: fastarray insert and remove with collisions and wrap-around,
// the array lookup, the smallest bitmap.
#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <vector>

#include "FilesFixture.h"

namespace {

// FastMask and FastModulo are both fastarrays; only store.maskMode tells them apart.
enum class Kind { Bitmap, Array, FastMask, FastModulo };

// One call of allocate and the store it must lead to. The range ends are inclusive, so 5 to 1005
// spans 1000 but needs 1001 bits.
struct ChoiceCase {
    const char* name;
    int64_t threshold;
    uint32_t count;
    int64_t rangeMin;
    int64_t rangeMax;
    int64_t sievedTo;
    Kind kind;
    // The Array cases leave this at 0, and the test does not look at it for them.
    uint64_t slots;       // fastarray slots, or bitmap bits
    const char* message;  // the allocation line
};

// The sizes follow from 8 bytes a value in an array and 16 bytes a fastarray slot: 1000 values
// give 7.8Kb, 8192 slots give 128.0Kb. The fastarray budget is BitmapThreshold / 8 bytes. A
// threshold of 240000000 allows 30,000,000 bytes, too little for 2097152 slots (33,554,432 bytes),
// so the table gets 30,000,000 / 16 = 1875000 slots and is indexed by modulo.
const ChoiceCase choiceCases[] = {
    {"range equal to the threshold", 1000, 10, 5, 1005, 1, Kind::Bitmap, 1001,
     "The file contains 10 k's - using bitmap : allocating 0.1Kb of RAM..."},
    {"one more than the threshold, sparse", 1000, 10, 5, 1006, 1, Kind::Array, 0,
     "The file contains 10 k's - using array: allocating 0.1Kb of RAM..."},
    {"thousand values, far apart, sieved to 1", 400000000, 1000, 1, 1000000000000, 1, Kind::Array, 0,
     "The file contains 1000 k's - using array: allocating 7.8Kb of RAM..."},
    {"thousand values, far apart, sieved far", 400000000, 1000, 1, 1000000000000,
     1000000000000000, Kind::FastMask, 8192,
     "The file contains 1000 k's - using fastarray: allocating 128.0Kb of RAM..."},
    {"a million values", 400000000, 1000000, 1, 1000000000000, 1000000000000000, Kind::FastMask,
     2097152, "The file contains 1000000 k's - using fastarray: allocating 32.0Mb of RAM..."},
    {"three million values", 400000000, 3000000, 1, 1000000000000, 1000000000000000, Kind::Array,
     0, "The file contains 3000000 k's - using array: allocating 22.9Mb of RAM..."},
    {"modulo table when a power of two is too big", 240000000, 1000000, 1, 1000000000000,
     1000000000000000, Kind::FastModulo, 1875000,
     "The file contains 1000000 k's - using fastarray: allocating 28.6Mb of RAM..."},
    {"a threshold past 2^32 still gives no larger bitmap", INT64_MAX, 10, 0, MaxBitmapRange + 1, 1,
     Kind::Array, 0, "The file contains 10 k's - using array: allocating 0.1Kb of RAM..."},
};

class ChoiceTest : public FilesFixture, public testing::WithParamInterface<ChoiceCase> {};

// Runs allocate on an otherwise untouched store and checks both what it printed and the flags it
// left. The fixture's TearDown frees the store, so no case sees the one before it.
TEST_P(ChoiceTest, PicksKindAndSize) {
    const ChoiceCase& c = GetParam();
    options.BitmapThreshold = c.threshold;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CandidateStore::allocate(c.count, c.rangeMin, c.rangeMax, c.sievedTo, false, 'k'));
    const std::string out = testing::internal::GetCapturedStdout();
    // Comparing the whole output also proves that the first kind tried was the one that succeeded;
    // a fallback would add more lines.
    EXPECT_EQ(out, std::string(c.message) + "\n...succeeded\n");
    switch (c.kind) {
    case Kind::Bitmap:
        EXPECT_TRUE(store.isBitmap);
        EXPECT_EQ(store.bits, c.slots);
        break;
    case Kind::Array:
        // The array has no flag of its own: it is the kind in use when both flags are false.
        EXPECT_FALSE(store.isBitmap || store.isFastArray);
        EXPECT_NE(store.array, nullptr);
        break;
    case Kind::FastMask:
    case Kind::FastModulo:
        EXPECT_TRUE(store.isFastArray);
        EXPECT_EQ(store.maskMode, c.kind == Kind::FastMask);
        EXPECT_EQ(store.slotCount, c.slots);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Store, ChoiceTest, testing::ValuesIn(choiceCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so spaces and commas are dropped. The case names
                             // must still differ from each other after that, since duplicate test
                             // names are rejected.
                             std::string name;
                             for (const char* s = info.param.name; *s; ++s)
                                 if (isalnum(static_cast<unsigned char>(*s))) name += *s;
                             return name;
                         });

using StoreTest = FilesFixture;

// Makes the same call twice, changing only the restricted flag. The range of 579000000 is far
// above the threshold, so a bitmap is out of the question and the lookup cost alone decides
// between array and fastarray.
TEST_F(StoreTest, ParityRestrictionHalvesTheLookupCost) {
    // x = ln(1000) * 579e6 / (m * 1e6 * 1000): 4.0 for m = 1, 2.0 for m = 2.
    options.BitmapThreshold = 800000;
    for (bool restricted : {false, true}) {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(CandidateStore::allocate(1000, 0, 579000000, 1000000, restricted, 'k'));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(store.isFastArray, restricted);
        // The budget is 800000 / 8 = 100,000 bytes: 4096 slots take 65,536 of them, while 8192
        // would need 131,072. An array leaves slotCount at 0.
        EXPECT_EQ(store.slotCount, restricted ? 4096u : 0u);
    }
}

// Values that all hash to slot 0 of a 16-slot table, then to the last slots,
// so that probe runs collide and wrap.
TEST_F(StoreTest, FastArrayProbesWrapAndStopAtTheFirstGreaterKey) {
    options.BitmapThreshold = 4096;  // budget 512 bytes: 16 slots, no doubling
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CandidateStore::allocate(10, 0, 1000000, 1000000000000, false, 'k'));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(store.isFastArray);
    ASSERT_EQ(store.slotCount, 16u);
    // Modulo 16 these are 14 and 15 in turn, ending with 14, and then 0 three times. Ten values
    // therefore compete for three slots, and the runs that begin at the end of the table have to
    // go on at its start.
    const std::vector<int64_t> values = {14, 15, 30, 31, 46, 47, 62, 64, 80, 96};
    for (int64_t v : values) CandidateStore::add(v, 0);

    // Walks the links from head to ChainEnd. The values were added in ascending order, so the
    // chain must give them back in that order wherever the probes placed them.
    std::vector<int64_t> chain;
    for (uint32_t s = store.head; s != ChainEnd; s = store.slots[s].next)
        chain.push_back(static_cast<int64_t>(store.slots[s].key));
    EXPECT_EQ(chain, values);

    // The result of remove tells whether the value was present, so a second removal of 47 must
    // fail. 47 is taken from the middle of a probe run to see that the values placed after it can
    // still be found.
    EXPECT_TRUE(FastArray::remove(47));
    EXPECT_FALSE(FastArray::remove(47));
    EXPECT_FALSE(FastArray::remove(48));  // never inserted
    EXPECT_FALSE(FastArray::remove(0));
    EXPECT_FALSE(FastArray::remove(-1));
    // The chain past a removed value still leads to the values behind it.
    for (int64_t v : {14, 15, 30, 31, 46, 62, 64, 80, 96}) EXPECT_TRUE(FastArray::remove(v)) << v;
    // By now each value has been removed once, so none may be found again, whatever the table
    // still keeps in its slots.
    for (int64_t v : values) EXPECT_FALSE(FastArray::remove(v)) << v;
}

// Checks that values are not cut to 32 bits: the list steps across 2^32 = 4294967296 one value at
// a time and ends at 2^40. The threshold of 10 rules out a bitmap for this range.
TEST_F(StoreTest, ArrayHoldsValuesBeyond32BitsInOrder) {
    options.BitmapThreshold = 10;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CandidateStore::allocate(5, 3, int64_t{1} << 40, 1, false, 'k'));
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(store.isBitmap || store.isFastArray);
    const std::vector<int64_t> values = {3, 4294967295, 4294967296, 4294967297, int64_t{1} << 40};
    for (int64_t v : values) CandidateStore::add(v, 3);
    ASSERT_EQ(store.entryCount, values.size());
    // The entries equal the values themselves although add was also given the minimum 3, so the
    // array holds no offsets from the minimum.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(store.array[i], static_cast<uint64_t>(values[i])) << i;
}

// The smallest range there is: minimum and maximum are both 77, which gives one bit. Bit numbers
// count from the minimum, so 77 is bit 0.
TEST_F(StoreTest, BitmapOfOneValueHasAClearSpareBit) {
    options.BitmapThreshold = 100;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CandidateStore::allocate(1, 77, 77, 1, false, 'n'));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The file contains 1 n's - using bitmap : allocating 0.0Kb of RAM...\n...succeeded\n");
    ASSERT_TRUE(store.isBitmap);
    EXPECT_EQ(store.bits, 1u);
    CandidateStore::add(77, 77);
    EXPECT_TRUE(CandidateStore::testBit(0));
    EXPECT_FALSE(CandidateStore::testBit(1));
    // At least 32 spare bits must follow the last used one, so even this one-bit map takes two
    // 32-bit words. Bit 1 lies in that spare part, which is why it may be read and must be clear.
    EXPECT_GE(store.bitmapWords * 32, store.bits + 32u);
}

// After release the tail points at head again, which is how an empty chain looks. TearDown calls
// release once more, so it must also cope with a store that is already gone.
TEST_F(StoreTest, ReleaseLeavesNoStore) {
    ASSERT_TRUE(CandidateStore::buildBitmap(100, 6));
    CandidateStore::release();
    EXPECT_EQ(store.bitmap, nullptr);
    EXPECT_FALSE(store.isBitmap);
    EXPECT_EQ(store.tail, &store.head);
    EXPECT_EQ(store.survivors, 0u);
}

// What allocate prints and returns in a child whose address space is capped
// at 2 GB.
// The parts file named in a failure is the child's.
pid_t lastChild = 0;

// The cap is set in a forked child because it lowers the hard limit too, which an unprivileged
// process cannot raise again; the test process keeps its own limits. ok is true only when the
// child exited with 0, so a child killed by a signal counts as a failure.
std::string allocateUnderCap(uint32_t count, bool& ok) {
    const Child child = startChild([count] {
        const rlimit cap{rlim_t{2} << 30, rlim_t{2} << 30};
        setrlimit(RLIMIT_AS, &cap);
        // The exit code carries the result of allocate back to the parent. The store built here
        // ends with the child and never appears in the parent's globals.
        _exit(CandidateStore::allocate(count, 0, 1000000000000, 1000000000000000, false, 'k') ? 0 : 1);
    });
    int exitCode = -1;
    lastChild = child.pid;
    const std::string printed = finishChild(child, false, &exitCode);
    ok = exitCode == 0;
    return printed;
}

// Both counts are spread over a range of 10^12, ten times the threshold, so no bitmap is tried.
// 2^29 slots of 16 bytes make the 8192.0Mb, and 12,500,000,000 bytes make the 11920.9Mb. Of the
// arrays, only the one of 800,000,000 bytes fits under the cap of 2 GiB.
TEST_F(StoreTest, FailedAllocationsFallBackOrSaySo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the cap leaves";
#endif
    options.BitmapThreshold = 100000000000;  // a fastarray budget of 12.5 GB
    bool ok = false;
    // 100 million values: an 8 GiB fastarray fails, an 800 MB array fits.
    EXPECT_EQ(allocateUnderCap(100000000, ok),
              "The file contains 100000000 k's - using fastarray: allocating 8192.0Mb of RAM...\n"
              "...failed: trying to use array...\n"
              "The file contains 100000000 k's - using array: allocating 762.9Mb of RAM...\n"
              "...succeeded\n");
    EXPECT_TRUE(ok);
    // 400 million: a modulo table of the whole budget fails, and the 3.2 GB
    // array too; the message names the parts file of the process that failed.
    const std::string failed = allocateUnderCap(400000000, ok);
    // The output was fetched in a statement of its own because lastChild must hold this child's
    // pid before the expected text is put together.
    EXPECT_EQ(failed,
              "The file contains 400000000 k's - using fastarray: allocating 11920.9Mb of RAM...\n"
              "...failed: trying to use array...\n"
              "The file contains 400000000 k's - using array: allocating 3051.8Mb of RAM...\n"
              "...failed - you will have to split the file up.\n"
              "(If I just created the file it will be called CRIBTEMP." +
                  std::to_string(lastChild) + ".TMP)\n");
    EXPECT_FALSE(ok);
}

}  // namespace
