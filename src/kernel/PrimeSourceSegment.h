// The segment of the prime generator: its state, and the two steps that run
// once per segment (refill: presieve and strikes) and once per 64-byte chunk
// (read-out).  The steps are defined here with internal linkage so that
// PrimeSource.cpp, PrimeSource_avx2.cpp and PrimeSource_avx512.cpp each
// compile them for their own instruction set; init picks one pair, from CPUID.
//
// Layout: a segment is 1 MiB of wheel bytes (31,457,280 integers, sized to
// the second-level cache); global byte i stands for the integers 30i to
// 30i + 29 (see PrimeSourceWheel.h).
//
// The kinds of strike, by how often a prime hits a segment:
// - the primes 7 to 167 never strike: sixteen periodic patterns, small enough
//   to stay in the second-level cache and each stored with a part's worth of
//   spare bytes so that a part of the segment is one straight run of each,
//   are ANDed together;
// - primes below 32,768 strike in whole wheel turns of eight, with the bytes
//   and masks of their class unrolled and one list per class so that the
//   loop never dispatches on the class, one 32 KiB part of the segment at a
//   time (so that the strikes stay in the first-level cache);
// - primes below 524,288 strike in whole turns over the whole segment;
// - primes below 2,097,152 strike as eight streams of p bytes, each at most
//   twice per segment, without a branch;
// - larger primes wait in the bucket of the segment that holds their next
//   multiple: a segment costs the strikes it receives, not the length of the
//   list.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/PrimeSourceList.h"
#include "kernel/PrimeSourceBuckets.h"
#include "kernel/PrimeSourceFar.h"
#include "kernel/PrimeSourceWheel.h"

namespace PrimeSource {
struct Team;  // PrimeSource.h
}

namespace PrimeSource::Segment {

constexpr uint32_t Bytes = 1u << 20;
constexpr uint32_t LogBytes = 20;
constexpr uint64_t Span = 30 * uint64_t{Bytes};  // integers per segment
constexpr uint32_t ChunkBytes = 64;                // one read-out: 1,920 integers
constexpr uint32_t ChunksPerSegment = Bytes / ChunkBytes;
// The presieve and the primes with many strikes per byte work on one part of
// the segment at a time, small enough for the first-level cache (a larger
// segment halves the visits of the primes that strike it a few times only;
// bench/prime_source measured 0.74x of primesieve with 512 KiB against 0.46x
// with 32 KiB segments and no parts; 1 MiB, half the second-level cache,
// took 16% less time than 512 KiB from 10^12 and the same from 10^9 and
// 10^15).
constexpr uint32_t PartBytes = 1u << 15;
constexpr uint32_t Parts = Bytes / PartBytes;
static_assert(List::End >= 8 * ChunkBytes, "a chunk's values fit the list");

constexpr uint32_t FirstSievingPrime = 173;  // the patterns cover 7 to 167
// below it: whole turns, part by part (as far as a part: a turn of the
// largest reaches the next part at most; 0.92x the time of 16,384 from 10^12,
// the strikes of the primes between in the first-level cache instead of the
// second)
constexpr uint32_t PartLimit = 1u << 15;
constexpr uint32_t StreamLimit = Bytes / 2;   // below it: whole turns over the segment
// Whole turns reach past the segment's end by less than p: the spare bytes
// after it take those strikes for the next segment; a strike that belongs
// nowhere goes to one of the Sinks bytes after them.
constexpr uint32_t Spare = StreamLimit;
constexpr uint32_t CarryParts = Spare / PartBytes;
constexpr uint32_t Nowhere = Bytes + Spare;
constexpr uint32_t Sinks = 16;
static_assert(PartLimit <= PartBytes && CarryParts < Bytes / PartBytes, "turns reach the next part only");
constexpr uint32_t SmallLimit = 2 * Bytes;    // below it: eight streams of p bytes
// Below BucketCap (7.6 million primes, 61 MB of bucket entries): buckets.
constexpr uint64_t BucketCap = uint64_t{1} << 27;
// The primes from BucketCap to FarCap, the far primes, are kept only as a
// bitmap of the wheel (67 MB up to 2^31, against 800 MB of bucket entries for
// their 97 million): each strikes a stretch of FarSegments segments at a
// time into a mask that the presieve ANDs in, its first multiple in the
// stretch worked out afresh.  With them every value below FarCap^2 = 2^62
// comes from the sieve alone; above it (only the first prime past the
// largest limit a run takes is handed out there) a survivor is confirmed by
// the Baillie-PSW test (see PrimeSource.cpp).
constexpr uint64_t FarCap = uint64_t{1} << 31;
constexpr uint32_t FarSegments = 32;  // a 32 MiB mask, 1.007e9 integers
// The stretch from a start's segment is shorter: a run that reads a few
// segments only (the fixed-k runs over 2*10^7 from 10^18) strikes only
// those, and a long one pays a second pass of first multiples (0.15 s at
// 10^18, 0.3 s at 4*10^18).
constexpr uint32_t StartFarSegments = 2;
constexpr uint64_t SievedBound = FarCap * FarCap;
// The bitmap of far primes starts at the word that holds BucketCap (the few
// bucket primes in that word strike twice, which changes nothing).
constexpr uint64_t FarFirstByte = BucketCap / 240 * 8;
constexpr uint64_t FarEndByte = (FarCap / 240 + 1) * 8;  // past the word that holds FarCap
// A stretch that needs far primes starts above every one of them, so that
// none strikes itself.
static_assert(BucketCap * BucketCap > FarCap + 30 * uint64_t{FarSegments} * Bytes);
static_assert((uint64_t{FarSegments} * Bytes) << 6 <= UINT32_MAX + uint64_t{1}, "a mask byte fits an entry");

// The sieving primes below BaseLimit are kept from init on; the larger ones
// come from a helper generator, a segment at a time, when they are needed.
constexpr uint32_t BaseLimit = 1u << 16;
static_assert(uint64_t{BaseLimit} * BaseLimit > FarCap + 30 * uint64_t{Bytes}, "the base primes are all the helper needs");

// Segments ahead a bucket may be filed: a step is at most 6q + 1 bytes.
constexpr uint32_t ringFor(uint64_t maxStep) {
    uint32_t ring = 1;
    while (ring < maxStep / Bytes + 2) ring <<= 1;
    return ring;
}
constexpr uint32_t Ring = ringFor(BucketCap / 5 + 1);

struct Pattern {
    std::vector<uint8_t> bytes;  // period + PartBytes
    uint32_t period = 0;         // the product of the pattern's primes
};
constexpr int PatternCount = 16;  // a multiple of four

// A prime below SmallLimit: q = p div 30 (its class is its list), the byte of
// its next multiple from the start of the next segment (or part), and that
// multiple's class of m.
struct SmallPrime {
    uint32_t q;
    int32_t pos;
    uint32_t k;
};
// A prime from StreamLimit to SmallLimit as eight streams, one per class of
// m: every 30p integers, that is every p bytes, its multiples with m of one
// class hit the same bit.  A stream strikes once or twice per segment (p at
// least a half segment), without a branch: a strike that does not belong
// goes to the spare byte after the segment.
struct StreamPrime {
    uint32_t p;
    uint32_t at[8];  // by class of m: the next byte from the next segment's start
};

// The presieve patterns and the primes from 3 below BaseLimit: built once
// for the process (under std::call_once in init) and only read after that,
// by every thread's generators.
inline Pattern patterns[PatternCount];
inline std::vector<uint32_t> basePrimes;

// One generator: every thread that calls init, start or next has its own,
// made by its first init and freed when the thread ends.
struct State {
    std::vector<uint8_t> segment;  // Bytes, the spare bytes, the sinks and a chunk's slack
    std::vector<SmallPrime> partPrimes[8];
    std::vector<SmallPrime> small[8];
    std::vector<StreamPrime> onceStreams[8];   // p from Bytes
    std::vector<StreamPrime> twiceStreams[8];  // p from StreamLimit to Bytes
    Buckets<Ring> buckets;
    size_t nextBase = 0;                         // the next base prime to take part
    std::vector<uint32_t> pending;               // sieving primes supplied, not yet taking part
    size_t nextPending = 0;                      // the next of them to take part
    uint64_t suppliedTo = 0;                     // every prime up to here has been supplied
    std::vector<uint8_t> farPrimes;              // wheel bytes from FarFirstByte: the far primes
    const Team* team = nullptr;                  // the team this generator sieves with, or null
    uint64_t teamFarEnd = FarFirstByte;          // the end of the team's bitmap of far primes
    unsigned member = 0;                         // its place in it
    unsigned turn = 0;                           // which member the next sieving prime goes to
    Far::Mask farMask;                           // the far primes' strikes on a stretch
    uint64_t farFrom = UINT64_MAX;               // the stretch's first segment
    uint32_t farLength = 0;                      // and its segments
    uint64_t startedAt = UINT64_MAX;             // the segment of the last start
    bool farNeeded = false;                      // whether the stretch needs the mask
    const uint8_t* farSlice = nullptr;           // the mask of the segment being built, or null
    std::unique_ptr<State> helper;               // the generator of the sieving primes
    uint64_t index = 0;                          // the segment in the buffer
    bool placed = false;                         // the buffer holds segment index, whole
    uint32_t chunk = ChunksPerSegment;           // the next chunk to read
    uint64_t chunkBase = 0;                      // 30 * first byte of the chunk last read
    void (*refill)() = nullptr;
    void (*readWindow)() = nullptr;
    Far::StrikeStretch strikeFar = nullptr;
};

// The calling thread's generator (null before its first init).  A plain
// pointer, constant-initialised, so that reaching it costs no call.
inline constinit thread_local State* state = nullptr;

// The step pairs compiled for each instruction set.
void refillPortable();
void readWindowPortable();
void refillAvx2();
void readWindowAvx2();
void refillAvx512();
void readWindowAvx512();

namespace {

using Wheel::Residues;

// The strike loops and the presieve below stay functions of their own (the
// compiler keeps them out of one another's registers): 0.96x the time of
// the whole refill inlined into one function, from 10^12.

// Part `part` of the segment = the AND of the patterns, each from its phase,
// (and, in the first parts, of the strikes the last segment's whole turns
// left past its end, and, deep, of the far primes' mask) in one pass of
// whole vectors: the part is written once instead of read and written again
// per group of patterns.
[[gnu::noinline]] void presieve(uint32_t part) {
    using Vector = uint8_t __attribute__((vector_size(64)));
    const uint8_t* runs[PatternCount];
    const uint64_t first = state->index * Bytes + part * PartBytes;
    for (int i = 0; i < PatternCount; ++i) {
        const Pattern& pattern = patterns[i];
        runs[i] = pattern.bytes.data() + first % pattern.period;
    }
    uint8_t* out = state->segment.data() + part * PartBytes;
    const bool carries = part < CarryParts;
    const uint8_t* carried = carries ? state->segment.data() + Bytes + part * PartBytes : nullptr;
    const uint8_t* far = state->farSlice != nullptr ? state->farSlice + part * PartBytes : nullptr;
    for (uint32_t i = 0; i < PartBytes; i += sizeof(Vector)) {
        Vector all, run;
        std::memcpy(&all, runs[0] + i, sizeof all);
#pragma GCC unroll 16
        for (int r = 1; r < PatternCount; ++r) {
            std::memcpy(&run, runs[r] + i, sizeof run);
            all &= run;
        }
        if (carries) {
            std::memcpy(&run, carried + i, sizeof run);
            all &= run;
        }
        if (far != nullptr) {
            std::memcpy(&run, far + i, sizeof run);
            all &= run;
        }
        std::memcpy(out + i, &all, sizeof all);
    }
}

// The bytes of the eight strikes of a wheel turn of a prime of class C from
// the turn's first byte.
template <uint32_t C, typename Int>
inline Int turnOffset(Int q, uint32_t k) {
    return q * static_cast<Int>(Residues[k] - 1) + static_cast<Int>(Wheel::carryOf(C, k));
}

// A prime of class C just put to work starts within a turn: strikes the rest
// of it when it begins before end and returns true, its position then at the
// next turn; otherwise moves it past end and returns false.
template <uint32_t C>
[[gnu::noinline]] bool finishTurn(uint8_t* seg, SmallPrime& prime, const int32_t end) {
    const int32_t q = static_cast<int32_t>(prime.q);
    const int32_t b = prime.pos - turnOffset<C>(q, prime.k);  // the turn's first byte
    if (b >= end) {
        prime.pos -= end;
        return false;
    }
    for (uint32_t k = prime.k; k < 8; ++k) seg[b + turnOffset<C>(q, k)] &= Wheel::maskOf(C, k);
    prime.pos = b + 30 * q + static_cast<int32_t>(Residues[C]);
    prime.k = 0;
    return true;
}

// The primes of class C in whole wheel turns: each turn strikes eight bytes
// at fixed distances from its first.  A turn that begins in the segment (or
// part) is struck whole: its last strikes land in the next part, or in the
// spare bytes that the next segment takes over, so a prime always resumes at
// the start of a turn and the loop needs no test per strike.  Only a prime
// just put to work starts within a turn (kept out of the loop, so that the
// distances stay in registers).
template <uint32_t C>
[[gnu::noinline]] void strikeClass(uint8_t* seg, std::vector<SmallPrime>& list, const int32_t end) {
    for (SmallPrime& prime : list) {
        if (prime.k != 0) [[unlikely]]
            if (!finishTurn<C>(seg, prime, end)) continue;
        // Pointer-wide distances: no widening per prime.
        const intptr_t q = prime.q;
        const intptr_t p = 30 * q + Residues[C];
        const intptr_t o1 = turnOffset<C>(q, 1), o2 = turnOffset<C>(q, 2), o3 = turnOffset<C>(q, 3),
                       o4 = turnOffset<C>(q, 4), o5 = turnOffset<C>(q, 5), o6 = turnOffset<C>(q, 6),
                       o7 = turnOffset<C>(q, 7);
        intptr_t b = prime.pos;  // the turn's first byte
        while (b < end) {
            seg[b] &= Wheel::maskOf(C, 0);
            seg[b + o1] &= Wheel::maskOf(C, 1);
            seg[b + o2] &= Wheel::maskOf(C, 2);
            seg[b + o3] &= Wheel::maskOf(C, 3);
            seg[b + o4] &= Wheel::maskOf(C, 4);
            seg[b + o5] &= Wheel::maskOf(C, 5);
            seg[b + o6] &= Wheel::maskOf(C, 6);
            seg[b + o7] &= Wheel::maskOf(C, 7);
            b += p;
        }
        prime.pos = static_cast<int32_t>(b - end);
    }
}

// The primes of this segment's bucket strike until they leave it and go to
// the bucket of the segment of their next multiple.  Their strikes land at
// random in the segment, larger than the first-level cache: the byte of the
// strike BucketAhead entries on is fetched while this one strikes.
constexpr uint32_t BucketAhead = 16;
[[gnu::noinline]] void strikeBuckets(uint8_t* seg) {
    Buckets<Ring>& buckets = state->buckets;
    const uint64_t index = state->index;
    BucketBlock* chain = buckets.take(index);
    for (const BucketBlock* block = chain; block != nullptr; block = block->next) {
        for (uint32_t i = 0; i < block->count; ++i) {
            if (i + BucketAhead < block->count) __builtin_prefetch(seg + (block->entries[i + BucketAhead].at >> 6), 1);
            const uint32_t q = block->entries[i].q;
            uint32_t pos = block->entries[i].at >> 6, step = block->entries[i].at & 63;
            do {
                const Wheel::Step s = Wheel::Steps[step];
                seg[pos] &= s.mask;
                pos += q * s.gap + s.carry;
                step = s.next;
            } while (pos < Bytes);
            buckets.push(index + (pos >> LogBytes), {q, ((pos & (Bytes - 1)) << 6) | step});
        }
    }
    buckets.release(chain);
}

// Streams of class C, each striking up to Hits times in this segment.  The
// choices are masks, not conditions (which the compiler would make branches
// that miss), and each strike of the eight streams that falls outside has a
// sink byte of its own, so that no strike waits for the one before.
template <uint32_t C, uint32_t Hits>
[[gnu::noinline]] void strikeStreams(uint8_t* seg, std::vector<StreamPrime>& list) {
    static_assert(8 * Hits <= Sinks);
    static constexpr uint8_t masks[8] = {Wheel::maskOf(C, 0), Wheel::maskOf(C, 1), Wheel::maskOf(C, 2),
                                         Wheel::maskOf(C, 3), Wheel::maskOf(C, 4), Wheel::maskOf(C, 5),
                                         Wheel::maskOf(C, 6), Wheel::maskOf(C, 7)};
    for (StreamPrime& prime : list) {
        const uint32_t p = prime.p;
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t at = prime.at[k];
#pragma GCC unroll 2
            for (uint32_t h = 0; h < Hits; ++h) {
                const uint32_t inside = static_cast<uint32_t>(static_cast<int32_t>(at - Bytes) >> 31);
                seg[(at & inside) | ((Nowhere + k * Hits + h) & ~inside)] &= masks[k];
                at += p & inside;
            }
            prime.at[k] = at - Bytes;
        }
    }
}

template <uint32_t... C>
inline void strikeClasses(uint8_t* seg, std::vector<SmallPrime> (&lists)[8], int32_t end,
                          std::integer_sequence<uint32_t, C...>) {
    (strikeClass<C>(seg, lists[C], end), ...);
}

template <uint32_t... C>
inline void strikeAllStreams(uint8_t* seg, std::integer_sequence<uint32_t, C...>) {
    (strikeStreams<C, 2>(seg, state->twiceStreams[C]), ...);
    (strikeStreams<C, 1>(seg, state->onceStreams[C]), ...);
}

inline void refillSegment() {
    uint8_t* seg = state->segment.data();
    // Each part is presieved before the part before it is struck (whose last
    // turns reach into it); the spare bytes are free once the parts that take
    // them over are presieved.
    presieve(0);
    for (uint32_t part = 0; part < Parts; ++part) {
        if (part + 1 < Parts) presieve(part + 1);
        if (part + 1 == CarryParts) std::memset(seg + Bytes, 0xFF, Spare);
        strikeClasses(seg + part * PartBytes, state->partPrimes, PartBytes, std::make_integer_sequence<uint32_t, 8>{});
    }
    strikeClasses(seg, state->small, Bytes, std::make_integer_sequence<uint32_t, 8>{});
    strikeAllStreams(seg, std::make_integer_sequence<uint32_t, 8>{});
    strikeBuckets(seg);
}

// Steps to the next chunk: its eight words into words, chunkBase set, and
// the count of its values returned.
inline uint32_t nextChunk(uint64_t (&words)[8]) {
    const uint32_t chunk = state->chunk++;
    state->chunkBase = 30 * (state->index * Bytes + chunk * ChunkBytes);
    std::memcpy(words, state->segment.data() + chunk * ChunkBytes, sizeof words);
    uint32_t n = 0;
    for (uint64_t word : words) n += static_cast<uint32_t>(__builtin_popcountll(word));
    return n;
}

// The chunk's values go into the end of the list in increasing order.
inline void readWindow() {
    uint64_t words[8];
    const uint32_t n = nextChunk(words);
    uint64_t* out = List::list + (List::End - n);
    uint64_t base = state->chunkBase;
    for (uint64_t word : words) {
        while (word != 0) {
            *out++ = base + Wheel::WordOffsets[static_cast<uint32_t>(__builtin_ctzll(word))];
            word &= word - 1;
        }
        base += 240;
    }
    List::count = n;
}

}  // namespace

}  // namespace PrimeSource::Segment
