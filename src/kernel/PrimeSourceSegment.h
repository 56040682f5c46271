// The segment of the prime generator: its state, and the two steps that run
// once per segment (refill: presieve and strike) and once per 128-bit window
// (read-out).  The steps are defined here with internal linkage so that
// PrimeSource.cpp, PrimeSource_avx2.cpp and PrimeSource_avx512.cpp each
// compile them for their own instruction set; init picks one pair, from CPUID.
//
// Layout: a segment is 4096 32-bit words; global bit i stands for the odd
// number 2i - 1 and segment q starts at global bit q*131,072.  The working
// table packs prime and next offset into one word per small prime.
//
// Strikes skip the odd multiples m*p with 3 | m, which the presieve pattern
// holding 3 has already cleared: the multiples left come in pairs per 3p bits
// (m = 1 and 5 mod 6), a third fewer strikes with exactly the same result.
// For the primes below 32,768 the packed word carries, in the always-set low
// bit of p, which member of the pair comes next.
//
// The extended primes (above 109,873) are not in the working table: each
// waits in the bucket of the segment holding its next multiple (see
// PrimeSource.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Tables.h"
#include "kernel/PrimeSource.h"

namespace PrimeSource::Segment {

constexpr uint32_t Bits = 131072;
constexpr uint32_t Words = 4096;          // 32-bit words
constexpr uint32_t SpareWords = 256;      // overshoot of the wheel loop: below 2p, p < 2731
constexpr uint32_t WindowsPerSegment = Words / 4;
constexpr int64_t Span = 262144;          // integers per segment

constexpr int SmallCount = 10432;  // 37 to 109,873
constexpr int GroupThree = 6531;   // first prime above 65,536
constexpr int GroupFour = 9428;    // first prime above 98,304 (0x18000)
constexpr uint32_t WheelLimit = 32768;   // wheel primes: below it, so 2p fits 16 bits
constexpr uint32_t WheelLoopPairs = 16;  // pairs per segment from which a prime loops
constexpr uint32_t PlainRuns = 3;        // quotients 131,072 div p of the rest of group two

struct Pattern {
    std::vector<uint32_t> words;
    uint32_t period = 0;  // words; the product of the pattern's primes
    uint32_t offset = 0;  // word of the pattern for the next segment's first word
};

// An extended prime filed under the segment of its next multiple, with that
// multiple's bit in the segment.
struct ExtendedStrike {
    uint32_t p;
    uint32_t off;
};
// Segments ahead a bucket may be filed: an extended prime (below 2^24) jumps
// at most 120 segments from one strike to the next.
constexpr uint32_t Ring = 128;

struct State {
    bool ready = false;
    std::vector<uint64_t> segment;  // Words + SpareWords 32-bit words
    Pattern patterns[3];
    std::vector<uint32_t> smallPrimes;  // the positioning table
    std::vector<uint32_t> smallOffsets;
    std::vector<uint32_t> working;      // packed prime and offset
    // The extended list: its primes, how many of them sieve, and where each
    // active one strikes next, filed under that segment's number mod Ring.
    std::vector<uint32_t> extended;
    bool listOn = false;  // the last start asked for the list
    int32_t activeCount = 0;
    std::vector<std::vector<ExtendedStrike>> buckets;
    int64_t activationLimit = 0;
    uint32_t windowIndex = WindowsPerSegment;
    // The window's numbers are windowBase + 2j - 1, j = 0..127.  Unsigned, so
    // that it may wrap below 0 before the first window and pass 2^63 after
    // the last prime a signed caller can hold.
    uint64_t windowBase = 0;
    // The strike plan, by entry of the working table:
    // [0, wheelLoopEnd)  wheel primes with at least WheelLoopPairs pairs: a loop;
    // wheelRunStart[K] to wheelRunStart[K - 1]: wheel primes with exactly K
    //   pairs (K = 1 .. WheelLoopPairs - 1), wheelRunStart[0] = first prime
    //   above WheelLimit;
    // plainRunStart[k] to plainRunStart[k - 1]: the rest of group two, with
    //   quotient k = 131,072 div p, plainRunStart[1] = GroupThree;
    // GroupThree to SmallCount: one or two strikes.
    int wheelLoopEnd = 0;
    int wheelRunStart[WheelLoopPairs] = {};
    int plainRunStart[PlainRuns + 1] = {};
    void (*refill)() = nullptr;
    void (*readWindow)() = nullptr;
};

inline State state;

// The step pairs compiled for each instruction set.
void refillPortable();
void readWindowPortable();
void refillAvx2();
void readWindowAvx2();
void refillAvx512();
void readWindowAvx512();

namespace {

inline uint32_t* words() { return reinterpret_cast<uint32_t*>(state.segment.data()); }

inline void clearBit(uint32_t* bits, uint32_t j) { bits[j >> 5] &= ClearMasks[j & 31]; }

// Segment = A AND B AND C, 64 bits at a time; the runs start at any word.
inline void fillFromPatterns() {
    const uint32_t* a = state.patterns[0].words.data() + state.patterns[0].offset;
    const uint32_t* b = state.patterns[1].words.data() + state.patterns[1].offset;
    const uint32_t* c = state.patterns[2].words.data() + state.patterns[2].offset;
    uint64_t* out = state.segment.data();
    for (uint32_t i = 0; i < Words / 2; ++i) {
        uint64_t x, y, z;
        std::memcpy(&x, a + 2 * i, 8);
        std::memcpy(&y, b + 2 * i, 8);
        std::memcpy(&z, c + 2 * i, 8);
        out[i] = x & y & z;
    }
    for (Pattern& pattern : state.patterns) {
        pattern.offset += Words;
        if (pattern.offset >= pattern.period) pattern.offset -= pattern.period;
    }
}

// Wheel word: offset << 16 | p with its low bit replaced by the phase: 1 when
// the next multiple has m = 1 mod 6 (the other member of its pair follows
// 2p bits later), 0 when m = 5 mod 6 (p bits later).  Pairs repeat every 3p.
inline uint32_t wheelWord(uint32_t off, uint32_t p, uint32_t phase) { return (off << 16) | (p & 0xFFFE) | phase; }

// Primes with many pairs per segment: a loop of pairs; the last pair's second
// strike may land in the spare words, and is then the next segment's first.
inline void strikeWheelLoop(uint32_t* bits, uint32_t* working, int first, int last) {
    for (int i = first; i < last; ++i) {
        uint32_t word = working[i];
        uint32_t off = word >> 16, p = (word & 0xFFFF) | 1, phase = word & 1;
        uint32_t gap = p << phase, period = 3 * p;
        do {
            clearBit(bits, off);
            clearBit(bits, off + gap);
            off += period;
        } while (off < Bits);
        uint32_t second = off - period + gap;
        bool over = second >= Bits;
        working[i] = wheelWord((over ? second : off) - Bits, p, phase ^ over);
    }
}

// Primes with exactly K pairs per segment and at most two strikes more: a
// run of such primes has one trip count, which the processor predicts, and
// the last two strikes go to a spare bit when they do not belong.
inline void strikeWheelRun(uint32_t* bits, uint32_t* working, int first, int last, uint32_t pairs) {
    for (int i = first; i < last; ++i) {
        uint32_t word = working[i];
        uint32_t off = word >> 16, p = (word & 0xFFFF) | 1, phase = word & 1;
        uint32_t gap = p << phase, period = 3 * p;
        for (uint32_t t = 0; t < pairs; ++t) {
            clearBit(bits, off);
            clearBit(bits, off + gap);
            off += period;
        }
        uint32_t second = off + gap;
        bool firstIn = off < Bits, secondIn = second < Bits;
        clearBit(bits, firstIn ? off : Bits);
        clearBit(bits, secondIn ? second : Bits);
        uint32_t next = secondIn ? off + period : (firstIn ? second : off);
        working[i] = wheelWord(next - Bits, p, phase ^ (firstIn & !secondIn));
    }
}

// Group-two primes above the wheel limit with quotient k = 131,072 div p:
// exactly k strikes, then one more or none (to the spare bit).
inline void strikePlainRun(uint32_t* bits, uint32_t* working, int first, int last, uint32_t k) {
    for (int i = first; i < last; ++i) {
        uint32_t off = working[i] >> 16;
        uint32_t p = working[i] & 0xFFFF;
        for (uint32_t t = 0; t < k; ++t) {
            clearBit(bits, off);
            off += p;
        }
        bool inside = off < Bits;
        clearBit(bits, inside ? off : Bits);
        off += inside ? p : 0;
        working[i] = ((off - Bits) << 16) | p;
    }
}

// Primes above 65,536 strike once or twice per segment, without a branch.
inline uint32_t strikeLarge(uint32_t* bits, uint32_t word, uint32_t highBits) {
    uint32_t off = word & 0x1FFFF;
    uint32_t p = (word >> 17) | highBits;
    clearBit(bits, off);
    off += p;
    bool inside = off < Bits;
    clearBit(bits, inside ? off : Bits);
    off += inside ? p : 0;
    return (p << 17) | (off - Bits);
}

inline void refillSegment() {
    fillFromPatterns();
    uint32_t* bits = words();
    uint32_t* working = state.working.data();
    strikeWheelLoop(bits, working, 0, state.wheelLoopEnd);
    for (uint32_t pairs = WheelLoopPairs - 1; pairs >= 1; --pairs)
        strikeWheelRun(bits, working, state.wheelRunStart[pairs], state.wheelRunStart[pairs - 1], pairs);
    for (uint32_t k = PlainRuns; k >= 2; --k)
        strikePlainRun(bits, working, state.plainRunStart[k], state.plainRunStart[k - 1], k);
    for (int i = GroupThree; i < GroupFour; ++i) working[i] = strikeLarge(bits, working[i], 0x10000);
    for (int i = GroupFour; i < SmallCount; ++i) working[i] = strikeLarge(bits, working[i], 0x18000);
}

// Steps to the next window; returns its two words.
inline const uint64_t* nextWindow() {
    state.windowBase += 256;
    return state.segment.data() + 2 * state.windowIndex++;
}

// The window's values go into the end of the list, highest first, so that
// they stand in increasing order before Window::End.
inline void readWindow() {
    const uint64_t* window = nextWindow();
    uint32_t pos = Window::End;
    for (int half = 1; half >= 0; --half) {
        uint64_t word = window[half];
        uint64_t base = state.windowBase + 128 * half - 1;
        while (word != 0) {
            int b = 63 - __builtin_clzll(word);
            Window::list[--pos] = base + 2 * static_cast<uint64_t>(b);
            word ^= uint64_t{1} << b;
        }
    }
    Window::count = Window::End - pos;
}

}  // namespace

}  // namespace PrimeSource::Segment
