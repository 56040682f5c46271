// The prime generator's set-up and positioning: the presieve patterns, the
// supply of sieving primes, their first multiples, and the slow path of
// next().  The segment itself (refill and read-out) lives in
// PrimeSourceSegment.h.
//
// A prime p takes part from the segment that holds p^2 on (at a start, from
// the first segment, at its first multiple there), so the sieve never holds
// more primes than the square root of where it stands needs, and every value
// it leaves is prime.  Sieving primes are kept below SieveCap; above its
// square, where the sieve leaves the primes and the products of two primes
// above the cap, each survivor is confirmed by a deterministic Miller-Rabin
// test, so that the buffers stay below about 100 MB however far a start is.
#include "kernel/PrimeSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "kernel/Montgomery.h"
#include "kernel/PrimeSourceSegment.h"

namespace PrimeSource {

namespace {

using namespace Segment;

// Groups whose products (the periods, in bytes) stay below 48,000, so that
// all of them fit the second-level cache.
constexpr uint32_t PatternPrimes[PatternCount][4] = {
    {7, 11, 13, 17}, {19, 23, 29}, {31, 37, 41}, {43, 47},   {53, 59},   {61, 67},   {71, 73},   {79, 83},
    {89, 97},        {101, 103},   {107, 109},   {113, 127}, {131, 137}, {139, 149}, {151, 157}, {163, 167}};

void buildPattern(Pattern& pattern, const uint32_t (&primes)[4]) {
    uint32_t period = 1;
    for (uint32_t p : primes)
        if (p != 0) period *= p;
    pattern.period = period;
    pattern.bytes.assign(period + PartBytes, 0xFF);
    const uint64_t limit = 30 * uint64_t{pattern.bytes.size()};
    for (uint32_t p : primes) {
        if (p == 0) continue;
        for (uint64_t m = 1; m * p < limit; ++m) {
            uint32_t k = Wheel::bitOf(static_cast<uint32_t>(m * p % 30));
            if (k < 8) pattern.bytes[m * p / 30] &= static_cast<uint8_t>(~(1u << k));
        }
    }
}

// Extends the sieving primes to every prime up to bound (at most SieveCap)
// with a plain odd-only sieve over the new stretch; the primes up to its
// square root are already there (the first call sieves from scratch).
void supplyPrimes(uint64_t bound) {
    bound = std::min(bound, SieveCap);
    if (bound <= state->primesChecked) return;
    uint64_t from = state->primesChecked + 1;
    uint64_t to = std::max(bound, std::min(SieveCap, 2 * state->primesChecked));
    to = std::max<uint64_t>(to, 1 << 16);
    const uint64_t block = uint64_t{1} << 20;
    std::vector<uint8_t> composite;
    for (uint64_t lo = from; lo <= to; lo += block) {
        const uint64_t hi = std::min(to, lo + block - 1);
        composite.assign(hi - lo + 1, 0);
        auto strike = [&](uint64_t d) {
            uint64_t first = std::max(d * d, (lo + d - 1) / d * d);
            for (uint64_t m = first; m <= hi; m += d) composite[m - lo] = 1;
        };
        strike(2);
        strike(3);
        strike(5);
        for (uint32_t d : state->primes) {
            if (uint64_t{d} * d > hi) break;
            strike(d);
        }
        // The very first block also finds its own divisors as it goes.
        for (uint64_t v = std::max<uint64_t>(lo, 7); v <= hi; ++v) {
            if (composite[v - lo]) continue;
            state->primes.push_back(static_cast<uint32_t>(v));
            if (state->primesChecked == 0 && v * v <= hi)
                for (uint64_t m = v * v; m <= hi; m += v) composite[m - lo] = 1;
        }
    }
    state->primesChecked = to;
}

// Puts p to work from segment g on, at its first multiple p*m there (m coprime
// to 30) and not below p^2.
void enlist(uint64_t p, uint64_t g) {
    const uint64_t from = std::max(p * p, 30 * g * Bytes);
    uint64_t m = (from + p - 1) / p;
    const Wheel::Round round = Wheel::Rounds[m % 30];
    m += round.add;
    const uint64_t pos = p * m / 30 - g * Bytes;
    const uint32_t c = Wheel::bitOf(static_cast<uint32_t>(p % 30));
    const uint32_t q = static_cast<uint32_t>(p / 30);
    if (p < StreamLimit) {
        (p < PartLimit ? state->partPrimes : state->small)[c].push_back({q, static_cast<int32_t>(pos), round.k});
        return;
    }
    if (p < SmallLimit) {
        // The first multiple of each class of m, from this one on.
        StreamPrime prime{static_cast<uint32_t>(p), {}};
        uint64_t at = pos;
        uint32_t step = c * 8 + round.k;
        for (int i = 0; i < 8; ++i) {
            prime.at[step & 7] = static_cast<uint32_t>(at);
            const Wheel::Step s = Wheel::Steps[step];
            at += uint64_t{q} * s.gap + s.carry;
            step = s.next;
        }
        (p < Bytes ? state->twiceStreams : state->onceStreams)[c].push_back(prime);
        return;
    }
    state->buckets[(g + (pos >> LogBytes)) & (Ring - 1)].push_back(
        {q, static_cast<uint32_t>(((pos & (Bytes - 1)) << 6) | (c * 8 + round.k))});
}

// Every prime whose square lies below the end of segment g takes part in it.
void enlistUpTo(uint64_t g) {
    const uint64_t end = 30 * (g + 1) * Bytes;
    supplyPrimes(static_cast<uint64_t>(std::sqrt(static_cast<double>(end))) + 2);
    while (state->nextPrime < state->primes.size()) {
        const uint64_t p = state->primes[state->nextPrime];
        if (p * p >= end) break;
        enlist(p, g);
        ++state->nextPrime;
    }
}

// The patterns clear the primes 7 to 167 themselves, and leave 1.
void restorePatternPrimes() {
    uint8_t* seg = state->segment.data();
    seg[0] &= 0xFE;
    for (const auto& group : PatternPrimes)
        for (uint32_t p : group)
            if (p != 0) seg[p / 30] |= static_cast<uint8_t>(1u << Wheel::bitOf(p % 30));
}

void buildSegment(uint64_t g) {
    state->index = g;
    enlistUpTo(g);
    state->refill();
    if (g == 0) restorePatternPrimes();
    state->chunk = 0;
}

// Deterministic for every 64-bit n (Sinclair's seven bases).
bool millerRabin(uint64_t n) {
    static constexpr uint64_t Bases[] = {2, 325, 9375, 28178, 450775, 9780504, 1795265022};
    uint64_t d = n - 1;
    const int s = __builtin_ctzll(d);
    d >>= s;
    for (uint64_t base : Bases) {
        uint64_t a = base % n;
        if (a == 0) continue;
        uint64_t x = 1;
        for (uint64_t e = d, y = a; e != 0; e >>= 1) {
            if (e & 1) x = Montgomery::mulModDiv(x, y, n);
            y = Montgomery::mulModDiv(y, y, n);
        }
        if (x == 1 || x == n - 1) continue;
        bool passed = false;
        for (int r = 1; r < s && !passed; ++r) {
            x = Montgomery::mulModDiv(x, x, n);
            passed = x == n - 1;
        }
        if (!passed) return false;
    }
    return true;
}

// Above SievedBound the list may hold products of two primes above the cap.
void dropComposites() {
    uint64_t* list = Window::list;
    uint32_t kept = 0;
    for (uint32_t i = Window::End; i-- > Window::End - Window::count;) {
        const uint64_t v = list[i];
        if (v < SievedBound || millerRabin(v)) list[Window::End - ++kept] = v;
    }
    Window::count = kept;
}

void fillWindow() {
    while (Window::count == 0) {
        if (state->chunk == ChunksPerSegment) buildSegment(state->index + 1);
        state->readWindow();
        if (state->chunkBase + 30 * ChunkBytes > SievedBound) [[unlikely]]
            dropComposites();
    }
}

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

namespace Segment {
void refillPortable() { refillSegment(); }
void readWindowPortable() { readWindow(); }
}  // namespace Segment

void init() {
    if (state != nullptr) return;
    static std::once_flag patternsBuilt;
    std::call_once(patternsBuilt, [] {
        for (int i = 0; i < PatternCount; ++i) buildPattern(patterns[i], PatternPrimes[i]);
    });
    thread_local std::unique_ptr<State> owned;
    owned = std::make_unique<State>();
    state = owned.get();
    state->segment.assign(Nowhere + 1 + ChunkBytes, 0);
    state->buckets.resize(Ring);
    supplyPrimes(1 << 16);
    useSteps(bestSteps());
}

Steps bestSteps() {
    if (canUse(Steps::Avx512)) return Steps::Avx512;
    if (canUse(Steps::Avx2)) return Steps::Avx2;
    return Steps::Portable;
}

bool useSteps(Steps steps) {
    if (!canUse(steps)) return false;
    init();
    switch (steps) {
    case Steps::Portable:
        state->refill = refillPortable;
        state->readWindow = readWindowPortable;
        break;
    case Steps::Avx2:
        state->refill = refillAvx2;
        state->readWindow = readWindowAvx2;
        break;
    case Steps::Avx512:
        state->refill = refillAvx512;
        state->readWindow = readWindowAvx512;
        break;
    }
    return true;
}

// Every value is prime with or without the list, so withExtended changes
// nothing: it stays for the callers that state which they want.
void start(int64_t s, bool /*withExtended*/) {
    init();
    if (s < 0) s = 0;
    for (std::vector<SmallPrime>& list : state->small) list.clear();
    for (std::vector<SmallPrime>& list : state->partPrimes) list.clear();
    for (std::vector<StreamPrime>& list : state->onceStreams) list.clear();
    for (std::vector<StreamPrime>& list : state->twiceStreams) list.clear();
    for (std::vector<BigPrime>& bucket : state->buckets) bucket.clear();
    state->nextPrime = static_cast<size_t>(
        std::lower_bound(state->primes.begin(), state->primes.end(), FirstSievingPrime) - state->primes.begin());
    Window::count = 0;
    std::memset(state->segment.data() + Bytes, 0xFF, Spare);  // nothing carried over
    const uint64_t first = static_cast<uint64_t>(s) + 1;
    buildSegment(first / Span);
    state->chunk = static_cast<uint32_t>(first / 30 % Bytes / ChunkBytes);  // the chunk that holds s + 1
    for (;;) {
        fillWindow();
        if (Window::list[Window::End - Window::count] > static_cast<uint64_t>(s)) break;
        --Window::count;
    }
    // 3 and 5 have no place on the wheel.
    if (s < 5) Window::list[Window::End - ++Window::count] = 5;
    if (s < 3) Window::list[Window::End - ++Window::count] = 3;
}

namespace Window {
uint64_t refillAndTake() {
    fillWindow();
    return list[End - count--];
}

void refill() { fillWindow(); }
}  // namespace Window

}  // namespace PrimeSource
