// Candidate stores: the surviving values of the varying variable, held as a
// bitmap (dense ranges), a sorted array (sparse files, binary search) or a
// fastarray (sparse files, open addressing chained in file order).  The reader
// picks the kind from the count and density of the values; the strike loops
// only ever clear entries, so the fields below are plain and the loops touch
// them directly.  Bit 63 of an array entry or a fastarray key marks a removed
// value; bits 0 to 62 keep the value, so sorted order and probe chains survive
// removals.
//
// The range of the store is params.rangeMin .. params.rangeMax (SieveParams):
// one copy of the range for the whole program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SieveParams.h"

inline constexpr uint64_t RemovedMark = uint64_t{1} << 63;
inline constexpr uint64_t EmptyKey = 0x7FFFFFFFFFFFFFFF;  // an empty fastarray slot
inline constexpr uint32_t ChainEnd = 0xFFFFFFFF;          // end of the insertion chain

// A bitmap covers fewer than 2^32 values and its bit indexes, the spare bits
// behind the last value included, are 32-bit: no bitmap spans more than this
// range (rangeMax - rangeMin), whatever BitmapThreshold says.
inline constexpr int64_t MaxBitmapRange = int64_t{0xFFFFFFFF} - 64;

struct FastSlot {
    uint64_t key;       // EmptyKey, a value, or a value with RemovedMark
    uint32_t next;      // slot of the value inserted after this one, or ChainEnd
    uint32_t reserved;
};
static_assert(sizeof(FastSlot) == 16);

struct CandidateStore {
    // The kind: neither flag set means the array.
    bool isBitmap = false;
    bool isFastArray = false;

    // Bitmap: value rangeMin + i is a candidate when bit i % 32 of word i / 32
    // is set.  The bit at index bits (just past rangeMax) exists and is clear.
    uint32_t* bitmap = nullptr;
    uint32_t bits = 0;            // rangeMax - rangeMin + 1
    std::size_t bitmapWords = 0;  // words allocated, all cleared at allocation

    // Array: entryCount values in strictly increasing order (removed ones
    // included until the next save compacts them).
    uint64_t* array = nullptr;
    uint32_t entryCount = 0;

    // Fastarray: slotCount slots; hash = low 32 bits AND slotMask in mask mode,
    // value modulo slotCount otherwise.  head is the first slot inserted; tail
    // points at the next field that the next insertion fills in.
    FastSlot* slots = nullptr;
    uint64_t slotCount = 0;
    uint32_t slotMask = 0;
    bool maskMode = false;
    uint32_t head = ChainEnd;
    uint32_t* tail = &head;

    // Values not yet removed: every removal decrements it, every save
    // recomputes it.
    uint32_t survivors = 0;

    // Chooses the kind for a file of count values over rangeMin..rangeMax that
    // has been sieved to sievedTo, allocates it and says so, naming the values
    // by letter; parityRestricted: only one parity of values is a candidate.
    // false after a message when nothing could be allocated; then no store
    // exists.
    static bool allocate(uint32_t count, int64_t rangeMin, int64_t rangeMax, int64_t sievedTo,
                         bool parityRestricted, char letter);
    // Frees whatever exists and leaves an empty array store.
    static void release();
    // Adds the next value (increasing order) of a file being read, whose
    // first value is rangeMin.
    static void add(int64_t value, int64_t rangeMin);

    // For the sieve start: releases the store and makes it a bitmap of `bits`
    // values in `words` cleared words.  No message; false when the memory is
    // not there.  `words` must exceed bits / 32.
    static bool buildBitmap(uint32_t bits, std::size_t words);

    // The largest range (rangeMax - rangeMin) that gets a bitmap:
    // BitmapThreshold, but never more than MaxBitmapRange.
    static int64_t bitmapLimit();

    // The first array entry from `from` on whose value is not below `value`
    // (entries compare on bits 0 to 62; a removed entry keeps its place), or
    // end.  Binary search.
    static uint64_t* firstEntryNotBelow(uint64_t* from, uint64_t* end, int64_t value);

    // Bitmap bit access, for the loops that test one value at a time.
    static bool testBit(uint32_t i);
    static void clearBit(uint32_t i);
    static void setBit(uint32_t i);

    // For an engine that finds the values to remove itself (the fixed-k
    // search): removes value if it is a candidate, true exactly when it did;
    // the caller decrements the survivor count.  One per kind, chosen once per
    // run with remover().
    using ValueRemover = bool (*)(int64_t value);
    static ValueRemover remover();

    // Calls visit(value) for every candidate in increasing order, while visit
    // returns true.  Changes nothing (the writer's walk compacts the array).
    template <class Visit>
    static void visitCandidates(Visit visit);
};

inline CandidateStore store;

namespace FastArray {
inline uint64_t slotOf(int64_t value) {
    if (store.maskMode) return static_cast<uint32_t>(value) & store.slotMask;
    return static_cast<uint64_t>(value) % store.slotCount;
}

// Removes k if present and not yet removed; true exactly when it did.
// Values are inserted in increasing order, so every slot that k's probe passes
// was filled by a smaller value before k came: the first greater key (an empty
// slot always is one) proves k absent.
inline bool remove(int64_t k) {
    if (static_cast<uint64_t>(k) >= EmptyKey) return false;  // never stored
    const uint64_t wanted = static_cast<uint64_t>(k);
    uint64_t slot = slotOf(k);
    for (;;) {
        const uint64_t key = store.slots[slot].key;
        const uint64_t value = key & ~RemovedMark;
        if (value > wanted) return false;
        if (value == wanted) {
            if (key & RemovedMark) return false;
            store.slots[slot].key = key | RemovedMark;
            return true;
        }
        if (++slot == store.slotCount) slot = 0;
    }
}

// Inserts the next value (increasing order) and links it into the chain.
void insert(int64_t value);
}  // namespace FastArray

inline uint64_t* CandidateStore::firstEntryNotBelow(uint64_t* from, uint64_t* end, int64_t value) {
    const uint64_t wanted = static_cast<uint64_t>(value);
    while (from < end) {
        uint64_t* middle = from + (end - from) / 2;
        if ((*middle & ~RemovedMark) < wanted)
            from = middle + 1;
        else
            end = middle;
    }
    return from;
}

inline bool CandidateStore::testBit(uint32_t i) { return (store.bitmap[i >> 5] >> (i & 31)) & 1u; }
inline void CandidateStore::clearBit(uint32_t i) { store.bitmap[i >> 5] &= ~(uint32_t{1} << (i & 31)); }
inline void CandidateStore::setBit(uint32_t i) { store.bitmap[i >> 5] |= uint32_t{1} << (i & 31); }

template <class Visit>
void CandidateStore::visitCandidates(Visit visit) {
    if (store.isBitmap) {
        const uint64_t words = (uint64_t{store.bits} + 31) / 32;
        for (uint64_t w = 0; w < words; ++w) {
            uint32_t word = store.bitmap[w];
            if (w == words - 1 && store.bits % 32 != 0) word &= (uint32_t{1} << (store.bits % 32)) - 1;
            for (; word != 0; word &= word - 1)
                if (!visit(params.rangeMin + static_cast<int64_t>(w * 32 + static_cast<uint64_t>(__builtin_ctz(word)))))
                    return;
        }
    } else if (store.isFastArray) {
        // The insertion chain is in file order, which is increasing.
        for (uint32_t slot = store.head; slot != ChainEnd; slot = store.slots[slot].next) {
            const uint64_t key = store.slots[slot].key;
            if (!(key & RemovedMark) && !visit(static_cast<int64_t>(key))) return;
        }
    } else {
        for (uint32_t i = 0; i < store.entryCount; ++i) {
            const uint64_t entry = store.array[i];
            if (!(entry & RemovedMark) && !visit(static_cast<int64_t>(entry))) return;
        }
    }
}
