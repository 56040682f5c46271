// The strikes of the prime generator's far primes (from BucketCap to FarCap)
// on a stretch of the sieve.  The far primes are too many to keep a bucket
// entry each (97 million below 2^31), and each strikes a stretch of a
// thousand million integers less than once on average: their first
// multiples in each stretch are worked out afresh from a bitmap of them,
// a multiplication by a reciprocal per prime, and their strikes clear bits
// in a mask of the stretch.
//
// A stretch goes in batches of primes, each in three stages without a
// branch that depends on a prime: the primes read out of the bitmap; the
// first multiple of each in the stretch, kept when it lies inside; then
// rounds of strikes over the kept ones, each round keeping those whose next
// multiple is still inside.  The strikes land at random in 32 MiB, so a
// round touches the byte of the strike a few entries ahead of time.  (From
// 10^18, one prime at a time with a branch per strike took 1.6 s a stretch,
// the stages 0.7 s; the second stage in AVX-512 lanes less again.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel/LargePages.h"
#include "kernel/PrimeSourceWheel.h"

namespace PrimeSource::Far {

// The mask of a stretch, in large pages (its strikes land at random).
class Mask {
public:
    // Makes room for bytes bytes (a multiple of 2 MiB), once.
    void allocate(size_t bytes) {
        if (size_ == bytes) return;
        bytes_.reset(static_cast<uint8_t*>(LargePages::allocate(bytes)));
        size_ = bytes;
    }
    uint8_t* data() { return bytes_.get(); }
    size_t size() const { return size_; }

private:
    LargePages::Block<uint8_t> bytes_;
    size_t size_ = 0;
};

// A stretch: the wheel bytes mask[0 .. maskBytes) stand for the integers
// from 30 * firstByte on; the far primes are the set bits of words 64-bit
// words of wheel bytes from byte primesFirstByte on, those up to top strike.
// Every such prime lies below 30 * firstByte, so none strikes itself.
// A shared mask is struck by several threads at once, each with its own far
// primes: its strikes are atomic (bench: no dearer at 10^18, where they miss
// the cache anyway).
struct Stretch {
    const uint8_t* primes;
    uint64_t primesFirstByte;
    uint64_t words;
    uint64_t top;
    uint64_t firstByte;
    uint8_t* mask;
    uint64_t maskBytes;
    bool shared = false;
};

// Clears the bit of every multiple p * m (m > 1 coprime to 30) of every far
// prime p in the stretch's mask.  One build per instruction set, the same
// strikes from each.
using StrikeStretch = void (*)(const Stretch& stretch);
void strikeStretchPortable(const Stretch& stretch);
void strikeStretchAvx512(const Stretch& stretch);

namespace {

// A kept multiple: q = p div 30, and its byte in the mask shifted left by 6
// over its step index (class of p * 8 + class of m), as in the buckets.
struct Entry {
    uint32_t q;
    uint32_t at;
};

// Primes read out of the bitmap per batch: enough to keep many strikes in
// flight, few enough for the first-level cache.
constexpr size_t Batch = 2048;

// Reads the primes of the bitmap from word *w on into out (at least Batch -
// 64 of them, or up to the word that passes top, or to the end) and returns
// how many; *w moves past the words read.
inline size_t readPrimes(const Stretch& s, uint64_t* w, uint64_t* out) {
    size_t n = 0;
    const uint64_t lastWord = s.top / 240 - s.primesFirstByte / 8;  // the word that holds top
    for (; *w < s.words && *w <= lastWord && n + 64 <= Batch; ++*w) {
        uint64_t word;
        std::memcpy(&word, s.primes + 8 * *w, sizeof word);
        const uint64_t base = 30 * (s.primesFirstByte + 8 * *w);
        for (; word != 0; word &= word - 1)
            out[n++] = base + Wheel::WordOffsets[static_cast<uint32_t>(__builtin_ctzll(word))];
    }
    return n;
}

// Strikes the kept multiples, a round at a time, until none is left inside.
template <bool Shared>
inline void strikeEntries(Entry* entries, size_t count, uint8_t* mask, uint64_t maskBytes) {
    constexpr size_t Ahead = 16;
    while (count != 0) {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i + Ahead < count) __builtin_prefetch(mask + (entries[i + Ahead].at >> 6), 1);
            const Entry e = entries[i];
            const Wheel::Step s = Wheel::Steps[e.at & 63];
            const uint64_t pos = e.at >> 6;
            if constexpr (Shared)
                __atomic_fetch_and(mask + pos, s.mask, __ATOMIC_RELAXED);
            else
                mask[pos] &= s.mask;
            const uint64_t next = pos + uint64_t{e.q} * s.gap + s.carry;
            entries[kept] = {e.q, static_cast<uint32_t>(next << 6) | s.next};
            kept += next < maskBytes;
        }
        count = kept;
    }
}

inline void strikeEntries(const Stretch& s, Entry* entries, size_t count) {
    if (s.shared)
        strikeEntries<true>(entries, count, s.mask, s.maskBytes);
    else
        strikeEntries<false>(entries, count, s.mask, s.maskBytes);
}

}  // namespace

}  // namespace PrimeSource::Far
