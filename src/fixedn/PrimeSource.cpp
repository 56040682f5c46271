// The segmented sieve behind PrimeSource::next.
//
// A segment is 4096 32-bit words; global bit i stands for the odd number
// 2i - 1 and segment q starts at global bit q*131,072.  The ten smallest odd
// primes never get struck: three periodic patterns (5, 29, 31 / 3, 7, 13, 17 /
// 11, 19, 23), each stored with 4096 spare words so that every segment is one
// straight run of each, are ANDed together.  The next 10,432 primes live in a
// working table that packs prime and next offset into one word, in four
// groups by size: the smallest strike two bits per loop step, primes above
// 65,536 strike at most twice per segment and need no loop.  Strikes that
// overshoot the segment by up to 127 bits land in four spare words.
#include "fixedn/PrimeSource.h"

#include <cstring>
#include <vector>

#include "control/Tables.h"

namespace PrimeSource {

namespace {

constexpr uint32_t SegmentBits = 131072;
constexpr uint32_t SegmentWords = 4096;  // 32-bit words
constexpr uint32_t SpareWords = 384;  // room for three strikes of a prime below 4096
constexpr int64_t SegmentSpan = 262144;  // integers per segment
constexpr uint32_t WindowsPerSegment = SegmentWords / 4;

constexpr int FirstSmallIndex = 10;  // 37 in the odd-prime table
constexpr int SmallCount = 10432;    // 37 to 109,873
constexpr int GroupTwo = 20;         // first prime above 127
constexpr int GroupThree = 6531;     // first prime above 65,536
constexpr int GroupFour = 9428;      // first prime above 98,304 (0x18000)
constexpr uint64_t LargestSmallPrime = 109873;

constexpr uint32_t QuotientRuns = 31;  // quotients 2 to 32 strike in runs

constexpr int ExtendedCount = 1000000;
constexpr int32_t ExtendedWordsMax = 2 * ExtendedCount;
constexpr int32_t ActivationStep = 1000;  // words: 500 pairs
constexpr int64_t ActivationOff = 0x3FFFFFFFFFFFFFFF;
constexpr int64_t ActivationMargin = 100000;

// Segment word 0 of segment 0 (the numbers -1, 1, 3, ..., 61) with exactly
// the bits of the primes 3 to 61 set: the patterns cleared 3 to 31.
constexpr uint32_t FirstWordPrimes = 0xC96996DC;

struct Pattern {
    std::vector<uint32_t> words;
    uint32_t period = 0;  // words; the product of the pattern's primes
    uint32_t offset = 0;  // word of the pattern for the next segment's first word
};

struct Generator {
    bool ready = false;
    std::vector<uint64_t> segment;  // SegmentWords + SpareWords 32-bit words
    Pattern patterns[3];
    std::vector<uint32_t> smallPrimes;  // the positioning table
    std::vector<uint32_t> smallOffsets;
    std::vector<uint32_t> working;      // packed prime and offset
    std::vector<uint32_t> extended;     // pairs (p, offset)
    int32_t activeWords = 0;
    int64_t activationLimit = ActivationOff;
    uint32_t windowIndex = WindowsPerSegment;
    int64_t windowBase = 0;  // numbers windowBase + 2j - 1, j = 0..127
    // quotientStart[k - 1]: the first group-two entry whose quotient
    // 131,072 div p is at most k, so the entries with quotient exactly k run
    // from quotientStart[k - 1] to quotientStart[k - 2].
    int quotientStart[QuotientRuns + 1] = {};
};

Generator gen;

uint32_t* segmentWords() { return reinterpret_cast<uint32_t*>(gen.segment.data()); }

inline void clearBit(uint32_t* bits, uint32_t j) { bits[j >> 5] &= ClearMasks[j & 31]; }

void buildPattern(Pattern& pattern, std::initializer_list<uint32_t> primes) {
    uint32_t period = 1;
    for (uint32_t p : primes) period *= p;
    pattern.period = period;
    pattern.words.assign(period + SegmentWords, ~0u);
    uint64_t limit = uint64_t{pattern.words.size()} * 32;
    for (uint32_t p : primes)
        for (uint64_t j = (p + 1) / 2; j < limit; j += p)
            pattern.words[j >> 5] &= ClearMasks[j & 31];
}

// Segment = A AND B AND C, 64 bits at a time; the runs start at any word.
void fillFromPatterns() {
    const uint32_t* a = gen.patterns[0].words.data() + gen.patterns[0].offset;
    const uint32_t* b = gen.patterns[1].words.data() + gen.patterns[1].offset;
    const uint32_t* c = gen.patterns[2].words.data() + gen.patterns[2].offset;
    uint64_t* out = gen.segment.data();
    for (uint32_t i = 0; i < SegmentWords / 2; ++i) {
        uint64_t x, y, z;
        std::memcpy(&x, a + 2 * i, 8);
        std::memcpy(&y, b + 2 * i, 8);
        std::memcpy(&z, c + 2 * i, 8);
        out[i] = x & y & z;
    }
    for (Pattern& pattern : gen.patterns) {
        pattern.offset += SegmentWords;
        if (pattern.offset >= pattern.period) pattern.offset -= pattern.period;
    }
}

// The first segment after a positioning: offsets come from the positioning
// table (and the extended pairs) and are packed into the working table.
void buildFirstSegment() {
    fillFromPatterns();
    uint32_t* bits = segmentWords();
    for (int i = 0; i < SmallCount; ++i) {
        uint32_t p = gen.smallPrimes[i];
        uint32_t off = gen.smallOffsets[i];
        while (off < SegmentBits) {
            clearBit(bits, off);
            off += p;
        }
        off -= SegmentBits;
        gen.working[i] = i < GroupThree ? (off << 16) | p : (p << 17) | off;
    }
    for (int32_t w = 0; w < gen.activeWords; w += 2) {
        uint32_t p = gen.extended[w];
        uint32_t off = gen.extended[w + 1];
        while (off < SegmentBits) {
            clearBit(bits, off);
            off += p;
        }
        gen.extended[w + 1] = off - SegmentBits;
    }
}

// Primes above 65,536 strike once or twice per segment: the second strike
// goes to a spare bit past the segment when it does not belong, so the
// processor has no branch to guess.
inline uint32_t strikeLarge(uint32_t* bits, uint32_t word, uint32_t highBits) {
    uint32_t off = word & 0x1FFFF;
    uint32_t p = (word >> 17) | highBits;
    clearBit(bits, off);
    off += p;
    bool inside = off < SegmentBits;
    clearBit(bits, inside ? off : SegmentBits);
    off += inside ? p : 0;
    return (p << 17) | (off - SegmentBits);
}

// Group-two primes with the same quotient k = 131,072 div p strike exactly k
// times and then once more or not at all; a run of such primes has one trip
// count, which the processor predicts, and a branch-free last strike.
void strikeWithQuotient(uint32_t* bits, uint32_t* working, int first, int last, uint32_t k) {
    for (int i = first; i < last; ++i) {
        uint32_t off = working[i] >> 16;
        uint32_t p = working[i] & 0xFFFF;
        for (uint32_t t = 0; t < k; ++t) {
            clearBit(bits, off);
            off += p;
        }
        bool inside = off < SegmentBits;
        clearBit(bits, inside ? off : SegmentBits);
        off += inside ? p : 0;
        working[i] = ((off - SegmentBits) << 16) | p;
    }
}

void refillSegment() {
    fillFromPatterns();
    uint32_t* bits = segmentWords();
    uint32_t* working = gen.working.data();
    // The primes below 3972 strike four bits per loop step; the last step
    // may overshoot into the spare words by up to three strikes, which the
    // new offset then skips.
    for (int i = 0; i < gen.quotientStart[QuotientRuns]; ++i) {
        uint32_t off = working[i] >> 16;
        uint32_t p = working[i] & 0xFFFF;
        do {
            clearBit(bits, off);
            clearBit(bits, off + p);
            clearBit(bits, off + 2 * p);
            clearBit(bits, off + 3 * p);
            off += 4 * p;
        } while (off < SegmentBits);
        off -= SegmentBits;
        off = off >= 2 * p ? off - 2 * p : off;
        off = off >= p ? off - p : off;
        working[i] = (off << 16) | p;
    }
    for (uint32_t k = QuotientRuns + 1; k >= 2; --k)
        strikeWithQuotient(bits, working, gen.quotientStart[k - 1], gen.quotientStart[k - 2], k);
    for (int i = GroupThree; i < GroupFour; ++i) working[i] = strikeLarge(bits, working[i], 0x10000);
    for (int i = GroupFour; i < SmallCount; ++i) working[i] = strikeLarge(bits, working[i], 0x18000);
    uint32_t* pairs = gen.extended.data();
    for (int32_t w = 0; w < gen.activeWords; w += 2) {
        uint32_t p = pairs[w];
        uint32_t off = pairs[w + 1];
        if (off < SegmentBits) {
            clearBit(bits, off);
            off += p;
            if (off < SegmentBits) {
                clearBit(bits, off);
                off += p;
            }
        }
        pairs[w + 1] = off - SegmentBits;
    }
}

// Offset of the first odd multiple of p (3p or above) at or after global bit
// firstBit + 1, relative to firstBit: in 1 to p once firstBit is past 3p.
inline uint32_t offsetFrom(uint64_t p, uint64_t firstBit) {
    uint64_t off = (3 * p + 1) / 2 - firstBit % p;
    return static_cast<uint32_t>(off > p ? off - p : off);
}

// Activates 500 more extended pairs when the sieve has passed the bound up
// to which the active ones make every value prime.
void activationCheck() {
    if (gen.windowBase <= gen.activationLimit || gen.activeWords >= ExtendedWordsMax) return;
    int32_t first = gen.activeWords;
    gen.activeWords += ActivationStep;
    uint64_t last = gen.extended[gen.activeWords - 2];
    gen.activationLimit = static_cast<int64_t>(last * last) - ActivationMargin;
    uint64_t firstBit = static_cast<uint64_t>(gen.windowBase + 256) / 2;
    for (int32_t w = first; w < gen.activeWords; w += 2)
        gen.extended[w + 1] = offsetFrom(gen.extended[w], firstBit);
}

// The window's values go into the list highest first, so the smallest is
// the last entry.
void readWindow() {
    gen.windowBase += 256;
    const uint64_t* words = gen.segment.data() + 2 * gen.windowIndex;
    ++gen.windowIndex;
    uint32_t n = 0;
    for (int half = 1; half >= 0; --half) {
        uint64_t word = words[half];
        uint64_t base = static_cast<uint64_t>(gen.windowBase) + 128 * half - 1;
        while (word != 0) {
            int b = 63 - __builtin_clzll(word);
            Window::list[n++] = base + 2 * static_cast<uint64_t>(b);
            word ^= uint64_t{1} << b;
        }
    }
    Window::count = n;
}

void fillWindow(bool withActivation) {
    while (Window::count == 0) {
        if (gen.windowIndex == WindowsPerSegment) {
            if (withActivation) activationCheck();
            refillSegment();
            gen.windowIndex = 0;
        }
        readWindow();
    }
}

// Positions at s with the extended pairs as they stand (their offsets must
// already belong to the segment of s).
void position(int64_t s) {
    int64_t q = s / SegmentSpan;
    uint64_t firstBit = static_cast<uint64_t>(q) * SegmentBits;
    for (int i = 0; i < SmallCount; ++i) {
        uint64_t p = gen.smallPrimes[i];
        gen.smallOffsets[i] = q == 0 ? static_cast<uint32_t>((3 * p + 1) / 2) : offsetFrom(p, firstBit);
    }
    for (Pattern& pattern : gen.patterns)
        pattern.offset = static_cast<uint32_t>(static_cast<uint64_t>(q) * SegmentWords % pattern.period);
    gen.windowBase = q * SegmentSpan - 256;
    gen.activationLimit = ActivationOff;
    buildFirstSegment();
    gen.windowIndex = 0;
    Window::count = 0;
    if (q == 0) {
        uint32_t low = FirstWordPrimes;
        std::memcpy(gen.segment.data(), &low, 4);
    }
    for (;;) {
        fillWindow(false);
        if (Window::list[Window::count - 1] > static_cast<uint64_t>(s)) break;
        --Window::count;
    }
    SmallPrimeSquare = LargestSmallPrime * LargestSmallPrime;
}

// The 1,000,000 primes after 109,873, taken from the generator itself
// (all below SmallPrimeSquare, so all prime).
void buildExtendedList() {
    gen.activeWords = 0;
    gen.extended.assign(ExtendedWordsMax, 0);
    position(static_cast<int64_t>(LargestSmallPrime) + 1);
    for (int32_t w = 0; w < ExtendedWordsMax; w += 2) gen.extended[w] = static_cast<uint32_t>(next());
}

}  // namespace

void init() {
    if (gen.ready) return;
    if (SmallPrimeTable[0] != 3) Tables::build();
    gen.segment.assign((SegmentWords + SpareWords) / 2, 0);
    buildPattern(gen.patterns[0], {5, 29, 31});
    buildPattern(gen.patterns[1], {3, 7, 13, 17});
    buildPattern(gen.patterns[2], {11, 19, 23});
    gen.smallPrimes.assign(SmallPrimeTable.begin() + FirstSmallIndex,
                           SmallPrimeTable.begin() + FirstSmallIndex + SmallCount);
    gen.smallOffsets.assign(SmallCount, 0);
    gen.working.assign(SmallCount, 0);
    // Entries GroupTwo.. are in increasing order, so quotients decrease.
    for (uint32_t k = 1; k <= QuotientRuns + 1; ++k) {
        int i = GroupTwo;
        while (i < GroupThree && SegmentBits / gen.smallPrimes[i] > k) ++i;
        gen.quotientStart[k - 1] = i;
    }
    gen.ready = true;
}

// A start without the list switches an earlier list off rather than moving
// its offsets: the fixed-n engine runs without it, and every such start then
// returns the same values whatever ran before in the process.
void start(int64_t s, bool withExtended) {
    init();
    if (!withExtended) {
        gen.activeWords = 0;
        position(s);
        return;
    }
    buildExtendedList();
    int64_t limit = static_cast<int64_t>(LargestSmallPrime * LargestSmallPrime) - ActivationMargin;
    if (s > limit) {
        do {
            if (gen.activeWords >= ExtendedWordsMax) break;
            gen.activeWords += ActivationStep;
            uint64_t last = gen.extended[gen.activeWords - 2];
            limit = static_cast<int64_t>(last * last) - ActivationMargin;
        } while (s > limit);
    }
    uint64_t firstBit = static_cast<uint64_t>(s / SegmentSpan) * SegmentBits;
    for (int32_t w = 0; w < gen.activeWords; w += 2)
        gen.extended[w + 1] = offsetFrom(gen.extended[w], firstBit);
    position(s);
    gen.activationLimit = limit;
}

namespace Window {
uint64_t refillAndTake() {
    fillWindow(true);
    return list[--count];
}
}  // namespace Window

}  // namespace PrimeSource
