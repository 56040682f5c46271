// The prime generator's set-up and positioning: presieve patterns, the small
// sieving primes and their first offsets, the extended list with its
// activation, and the slow path of next().  The segment itself (refill and
// read-out) lives in PrimeSourceSegment.h.
//
// The extended primes strike only in the segments where they have a
// multiple: each is filed under the segment of its next multiple, in a ring
// of 128 buckets (a prime below 2^24 jumps at most 120 segments), so a
// segment costs the strikes it receives, not the length of the list.
//
// The ten smallest odd primes never get struck: three periodic patterns
// (5, 29, 31 / 3, 7, 13, 17 / 11, 19, 23), each stored with 4096 spare words
// so that every segment is one straight run of each, are ANDed together.
#include "kernel/PrimeSource.h"

#include "kernel/PrimeSourceSegment.h"

namespace PrimeSource {

namespace {

using namespace Segment;

constexpr int FirstSmallIndex = 10;  // 37 in the odd-prime table
constexpr uint64_t LargestSmallPrime = 109873;

constexpr int32_t ExtendedCount = 1000000;
constexpr int32_t ActivationStep = 500;
constexpr int64_t ActivationOff = 0x3FFFFFFFFFFFFFFF;
constexpr int64_t ActivationMargin = 100000;

// Segment word 0 of segment 0 (the numbers -1, 1, 3, ..., 61) with exactly
// the bits of the primes 3 to 61 set: the patterns cleared 3 to 31.
constexpr uint32_t FirstWordPrimes = 0xC96996DC;

void buildPattern(Pattern& pattern, std::initializer_list<uint32_t> primes) {
    uint32_t period = 1;
    for (uint32_t p : primes) period *= p;
    pattern.period = period;
    pattern.words.assign(period + Words, ~0u);
    uint64_t limit = uint64_t{pattern.words.size()} * 32;
    for (uint32_t p : primes)
        for (uint64_t j = (p + 1) / 2; j < limit; j += p) pattern.words[j >> 5] &= ClearMasks[j & 31];
}

// The first entry in [from, to) whose prime satisfies done (which, once true,
// stays true for the larger primes that follow).
template <typename Predicate>
int firstEntry(int from, int to, Predicate done) {
    while (from < to && !done(state.smallPrimes[from])) ++from;
    return from;
}

void planStrikes() {
    int wheelEnd = firstEntry(0, GroupThree, [](uint32_t p) { return p > WheelLimit; });
    state.wheelLoopEnd = firstEntry(0, wheelEnd, [](uint32_t p) { return Bits / (3 * p) < WheelLoopPairs; });
    state.wheelRunStart[0] = wheelEnd;
    for (uint32_t pairs = 1; pairs < WheelLoopPairs; ++pairs)
        state.wheelRunStart[pairs] =
            firstEntry(state.wheelLoopEnd, wheelEnd, [pairs](uint32_t p) { return Bits / (3 * p) <= pairs; });
    state.plainRunStart[0] = state.plainRunStart[1] = GroupThree;
    for (uint32_t k = 2; k <= PlainRuns; ++k)
        state.plainRunStart[k] = firstEntry(wheelEnd, GroupThree, [k](uint32_t p) { return Bits / p <= k; });
}


// The wheel word of the first multiple at or after offset off of the
// segment starting at global bit firstBit: a multiple m*p with 3 | m is
// already cleared by the presieve, so the next one (m + 2, which is 5 mod 6)
// comes first.
uint32_t firstWheelWord(uint32_t off, uint32_t p, uint64_t firstBit) {
    uint64_t number = 2 * (firstBit + off) - 1;
    uint64_t m3 = (number % 3) * (p % 3) % 3;  // m mod 3, as p^-1 = p (mod 3)
    if (m3 == 0) return wheelWord(off + p, p, 0);
    return wheelWord(off, p, m3 == 1 ? 1 : 0);
}

// Files an extended prime whose next multiple is at offset off from the
// first bit of segment q.
void fileExtended(uint32_t p, uint64_t off, uint64_t q) {
    state.buckets[(q + (off >> 17)) % Ring].push_back({p, static_cast<uint32_t>(off & (Bits - 1))});
}

// The extended primes strike only in the segments where they have a
// multiple (a prime above 109,873 has one or two there) and are filed again
// under the segment of their next one: the work follows the strikes, not
// the size of the list.
void strikeExtended(uint64_t q) {
    std::vector<ExtendedStrike>& bucket = state.buckets[q % Ring];
    uint32_t* bits = words();
    for (ExtendedStrike strike : bucket) {
        uint32_t off = strike.off;
        clearBit(bits, off);
        off += strike.p;
        if (off < Bits) {
            clearBit(bits, off);
            off += strike.p;
        }
        fileExtended(strike.p, off, q);
    }
    bucket.clear();
}

void clearBuckets() {
    for (std::vector<ExtendedStrike>& bucket : state.buckets) bucket.clear();
}

// The first segment after a positioning strikes every odd multiple from the
// positioning offsets and packs the offsets for the next segment.
void buildFirstSegment() {
    fillFromPatterns();
    uint32_t* bits = words();
    uint64_t nextFirstBit = (state.windowBase + 256) / 2 + Bits;
    int wheelEnd = state.wheelRunStart[0];
    for (int i = 0; i < SmallCount; ++i) {
        uint32_t p = state.smallPrimes[i];
        uint32_t off = state.smallOffsets[i];
        while (off < Bits) {
            clearBit(bits, off);
            off += p;
        }
        off -= Bits;
        if (i < wheelEnd)
            state.working[i] = firstWheelWord(off, p, nextFirstBit);
        else
            state.working[i] = i < GroupThree ? (off << 16) | p : (p << 17) | off;
    }
    strikeExtended(nextFirstBit / Bits - 1);
}

// Offset of the first odd multiple of p (3p or above) after global bit
// firstBit, relative to firstBit: in 1 to p once firstBit is past 3p.
uint32_t offsetFrom(uint64_t p, uint64_t firstBit) {
    uint64_t off = (3 * p + 1) / 2 - firstBit % p;
    return static_cast<uint32_t>(off > p ? off - p : off);
}

// Activates 500 more extended primes when the sieve has passed the bound up
// to which the active ones make every value prime.  Only a start with the
// list switches this on: the "off" bound 2^62 - 1 alone would let a run
// without the list past 2^62 activate primes of a list never built.
void activationCheck() {
    if (!state.listOn || static_cast<int64_t>(state.windowBase) <= state.activationLimit ||
        state.activeCount >= ExtendedCount)
        return;
    int32_t first = state.activeCount;
    state.activeCount += ActivationStep;
    uint64_t last = state.extended[state.activeCount - 1];
    state.activationLimit = static_cast<int64_t>(last * last) - ActivationMargin;
    uint64_t q = (state.windowBase + 256) / Span;  // the segment about to be built
    for (int32_t i = first; i < state.activeCount; ++i)
        fileExtended(state.extended[i], offsetFrom(state.extended[i], q * Bits), q);
}

void fillWindow(bool withActivation) {
    while (Window::count == 0) {
        if (state.windowIndex == WindowsPerSegment) {
            if (withActivation) activationCheck();
            state.refill();
            strikeExtended((state.windowBase + 256) / Span);
            state.windowIndex = 0;
        }
        state.readWindow();
    }
}

// Positions at s with the extended primes as they are filed (for the
// segment of s).
void position(int64_t s) {
    int64_t q = s / Span;
    uint64_t firstBit = static_cast<uint64_t>(q) * Bits;
    for (int i = 0; i < SmallCount; ++i) {
        uint64_t p = state.smallPrimes[i];
        state.smallOffsets[i] = q == 0 ? static_cast<uint32_t>((3 * p + 1) / 2) : offsetFrom(p, firstBit);
    }
    for (Pattern& pattern : state.patterns)
        pattern.offset = static_cast<uint32_t>(static_cast<uint64_t>(q) * Words % pattern.period);
    state.windowBase = static_cast<uint64_t>(q * Span) - 256;
    state.activationLimit = ActivationOff;
    buildFirstSegment();
    state.windowIndex = 0;
    Window::count = 0;
    if (q == 0) std::memcpy(state.segment.data(), &FirstWordPrimes, 4);
    for (;;) {
        fillWindow(false);
        if (Window::list[Window::End - Window::count] > static_cast<uint64_t>(s)) break;
        --Window::count;
    }
    SmallPrimeSquare = LargestSmallPrime * LargestSmallPrime;
}

// The 1,000,000 primes after 109,873, taken from the generator itself
// (all below SmallPrimeSquare, so all prime).
void buildExtendedList() {
    state.activeCount = 0;
    clearBuckets();
    state.extended.assign(ExtendedCount, 0);
    position(static_cast<int64_t>(LargestSmallPrime) + 1);
    for (uint32_t& p : state.extended) p = static_cast<uint32_t>(next());
}

}  // namespace

namespace Segment {
void refillPortable() { refillSegment(); }
void readWindowPortable() { readWindow(); }
}  // namespace Segment

void init() {
    if (state.ready) return;
    if (SmallPrimeTable[0] != 3) Tables::build();
    state.segment.assign((Words + SpareWords) / 2, 0);
    buildPattern(state.patterns[0], {5, 29, 31});
    buildPattern(state.patterns[1], {3, 7, 13, 17});
    buildPattern(state.patterns[2], {11, 19, 23});
    state.smallPrimes.assign(SmallPrimeTable.begin() + FirstSmallIndex,
                             SmallPrimeTable.begin() + FirstSmallIndex + SmallCount);
    state.smallOffsets.assign(SmallCount, 0);
    state.working.assign(SmallCount, 0);
    state.buckets.resize(Ring);
    state.activationLimit = ActivationOff;
    planStrikes();
    state.ready = true;
    useSteps(bestSteps());
}

namespace {
bool canUse(Steps steps) {
    __builtin_cpu_init();
    switch (steps) {
    case Steps::Portable:
        return true;
    case Steps::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case Steps::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    }
    return false;
}
}  // namespace

Steps bestSteps() {
    if (canUse(Steps::Avx512)) return Steps::Avx512;
    if (canUse(Steps::Avx2)) return Steps::Avx2;
    return Steps::Portable;
}

bool useSteps(Steps steps) {
    if (!canUse(steps)) return false;
    switch (steps) {
    case Steps::Portable:
        state.refill = refillPortable;
        state.readWindow = readWindowPortable;
        break;
    case Steps::Avx2:
        state.refill = refillAvx2;
        state.readWindow = readWindowAvx2;
        break;
    case Steps::Avx512:
        state.refill = refillAvx512;
        state.readWindow = readWindowAvx512;
        break;
    }
    return true;
}

// A start without the list switches an earlier list off rather than moving
// its offsets: the fixed-n engine runs without it, and every such start then
// returns the same values whatever ran before in the process.
void start(int64_t s, bool withExtended) {
    init();
    if (s < 0) s = 0;
    state.listOn = withExtended;
    if (!withExtended) {
        state.activeCount = 0;
        clearBuckets();
        position(s);
        return;
    }
    buildExtendedList();
    int64_t limit = static_cast<int64_t>(LargestSmallPrime * LargestSmallPrime) - ActivationMargin;
    if (s > limit) {
        do {
            if (state.activeCount >= ExtendedCount) break;
            state.activeCount += ActivationStep;
            uint64_t last = state.extended[state.activeCount - 1];
            limit = static_cast<int64_t>(last * last) - ActivationMargin;
        } while (s > limit);
    }
    uint64_t q = static_cast<uint64_t>(s / Span);
    for (int32_t i = 0; i < state.activeCount; ++i)
        fileExtended(state.extended[i], offsetFrom(state.extended[i], q * Bits), q);
    position(s);
    state.activationLimit = limit;
}

namespace Window {
uint64_t refillAndTake() {
    fillWindow(true);
    return list[End - count--];
}

void refill() { fillWindow(true); }
}  // namespace Window

}  // namespace PrimeSource
