// Choosing and allocating the candidate store.  A range that fits gets the
// bitmap (one memory access per strike).  Otherwise x compares, for a prime
// near sievedTo, a binary search per multiple of p in the range with one pass
// over all values: small x favours lookups, and the fastarray makes a lookup
// constant time if its table (16 bytes a slot, under 2/3 full) fits in the
// memory budget of BitmapThreshold / 8 bytes; else the plain sorted array.
#include "files/CandidateStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/PartsFile.h"
#include "files/StatusLine.h"

namespace {
// Slot indexes and the chain end share 32 bits.
constexpr uint64_t MaxMaskSlots = uint64_t{1} << 31;
constexpr uint64_t MaxModuloSlots = 0xFFFFFFFE;

// A new range sieved in parts that cannot be read back whole keeps its parts
// file, named here, for the user to split up.
void showAllocationFailed() {
    ShowStatus("...failed - you will have to split the file up.");
    ShowStatusF("(If I just created the file it will be called %s)", PartsFile::name().c_str());
}

bool allocateBitmap(uint32_t count, uint32_t bits, char letter) {
    const double kb = (static_cast<double>(bits) + 32) / 8192;
    if (bits < 8388608)
        ShowStatusF("The file contains %u %c's - using bitmap : allocating %.1fKb of RAM...", count,
                    letter, kb);
    else
        ShowStatusF("The file contains %u %c's - using bitmap : allocating %.1fMb of RAM...", count,
                    letter, kb / 1024);
    // (bits + 64) / 32 words: at least 32 clear spare bits behind the last value.
    if (!CandidateStore::buildBitmap(bits, (static_cast<std::size_t>(bits) + 64) / 32)) {
        showAllocationFailed();
        return false;
    }
    ShowStatus("...succeeded");
    return true;
}

// The fastarray size for count values in budget bytes; 0 when it does not fit.
uint64_t fastArraySlots(uint32_t count, int64_t budget, bool& maskMode) {
    const uint64_t h = uint64_t{count} + count / 2;
    uint64_t slots = 1;
    while (slots <= h) slots <<= 1;
    if (budget > 0 && 16 * slots <= static_cast<uint64_t>(budget) && slots <= MaxMaskSlots) {
        maskMode = true;
        // Larger tables shorten the probe runs: up to twice more while memory allows.
        for (int i = 0; i < 2; ++i)
            if (32 * slots < static_cast<uint64_t>(budget) && 2 * slots <= MaxMaskSlots) slots <<= 1;
        return slots;
    }
    if (budget > 0 && 16 * h <= static_cast<uint64_t>(budget)) {
        maskMode = false;
        slots = std::min<uint64_t>(static_cast<uint64_t>(budget) / 16, MaxModuloSlots);
        return slots >= h ? slots : 0;
    }
    return 0;
}

bool allocateFastArray(uint32_t count, char letter) {
    bool maskMode = false;
    const uint64_t slots = fastArraySlots(count, options.BitmapThreshold >> 3, maskMode);
    if (slots == 0) return false;
    const double bytes = 16.0 * static_cast<double>(slots);
    if (16 * slots <= 1048576)
        ShowStatusF("The file contains %u %c's - using fastarray: allocating %.1fKb of RAM...",
                    count, letter, bytes / 1024);
    else
        ShowStatusF("The file contains %u %c's - using fastarray: allocating %.1fMb of RAM...",
                    count, letter, bytes / 1048576);
    auto* table = static_cast<FastSlot*>(std::malloc(slots * sizeof(FastSlot)));
    if (table == nullptr) {
        ShowStatus("...failed: trying to use array...");
        return false;
    }
    std::fill(table, table + slots, FastSlot{EmptyKey, ChainEnd, 0});
    store.slots = table;
    store.slotCount = slots;
    store.slotMask = static_cast<uint32_t>(slots - 1);
    store.maskMode = maskMode;
    store.head = ChainEnd;
    store.tail = &store.head;
    store.isFastArray = true;
    ShowStatus("...succeeded");
    return true;
}

bool allocateArray(uint32_t count, char letter) {
    if (count <= 131072)
        ShowStatusF("The file contains %u %c's - using array: allocating %.1fKb of RAM...", count,
                    letter, 8.0 * count / 1024);
    else
        ShowStatusF("The file contains %u %c's - using array: allocating %.1fMb of RAM...", count,
                    letter, 8.0 * count / 1048576);
    auto* entries = static_cast<uint64_t*>(std::malloc(std::max<std::size_t>(count, 1) * 8));
    if (entries == nullptr) {
        showAllocationFailed();
        return false;
    }
    store.array = entries;
    ShowStatus("...succeeded");
    return true;
}
}  // namespace

int64_t CandidateStore::bitmapLimit() { return std::min(options.BitmapThreshold, MaxBitmapRange); }

bool CandidateStore::allocate(uint32_t count, int64_t rangeMin, int64_t rangeMax, int64_t sievedTo,
                              bool parityRestricted, char letter) {
    release();
    const int64_t range = rangeMax - rangeMin;
    if (range <= bitmapLimit()) return allocateBitmap(count, static_cast<uint32_t>(range + 1), letter);
    const double m = parityRestricted ? 2.0 : 1.0;
    const double x = std::log(static_cast<double>(count)) * static_cast<double>(range) /
                     (m * static_cast<double>(sievedTo) * static_cast<double>(count));
    if (x < 3.0 && allocateFastArray(count, letter)) return true;
    return allocateArray(count, letter);
}

bool CandidateStore::buildBitmap(uint32_t bits, std::size_t words) {
    release();
    auto* map = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (map == nullptr) return false;
    store.bitmap = map;
    store.bits = bits;
    store.bitmapWords = words;
    store.isBitmap = true;
    return true;
}

void CandidateStore::release() {
    std::free(store.bitmap);
    std::free(store.array);
    std::free(store.slots);
    store = CandidateStore{};
    store.tail = &store.head;
}

void CandidateStore::add(int64_t value, int64_t rangeMin) {
    if (store.isBitmap)
        setBit(static_cast<uint32_t>(value - rangeMin));
    else if (store.isFastArray)
        FastArray::insert(value);
    else
        store.array[store.entryCount] = static_cast<uint64_t>(value);
    ++store.entryCount;
}

namespace {
bool removeFromBitmap(int64_t value) {
    const auto i = static_cast<uint64_t>(value - params.rangeMin);
    if (i >= store.bits || !CandidateStore::testBit(static_cast<uint32_t>(i))) return false;
    CandidateStore::clearBit(static_cast<uint32_t>(i));
    return true;
}

bool removeFromArray(int64_t value) {
    uint64_t* const end = store.array + store.entryCount;
    uint64_t* const entry = CandidateStore::firstEntryNotBelow(store.array, end, value);
    if (entry == end || *entry != static_cast<uint64_t>(value)) return false;  // absent or removed
    *entry |= RemovedMark;
    return true;
}
}  // namespace

CandidateStore::ValueRemover CandidateStore::remover() {
    if (store.isBitmap) return removeFromBitmap;
    if (store.isFastArray) return FastArray::remove;
    return removeFromArray;
}

namespace FastArray {
void insert(int64_t value) {
    uint64_t slot = slotOf(value);
    while (store.slots[slot].key != EmptyKey)
        if (++slot == store.slotCount) slot = 0;
    store.slots[slot].key = static_cast<uint64_t>(value);
    *store.tail = static_cast<uint32_t>(slot);
    store.tail = &store.slots[slot].next;
}
}  // namespace FastArray
