// The two inner loops of the bitmap strike loops.  They only clear bits and
// count what they cleared: no call, no test of the sieve type, no clock, so
// that a small prime's walk over a bitmap of 10^8 bits runs at memory speed.
// Bit indexes are carried in 64 bits: index + stride may pass 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace StrikeLoops::Kernels {
// Strides of at least this many bits put every member in its own cache line,
// where the hardware does not see the pattern: the kernels fetch ahead.
inline constexpr uint64_t PrefetchStride = 4096;
inline constexpr uint64_t PrefetchDistance = 8;  // members ahead
// From this period on the classes of a batch share no cache line: each is
// walked on its own, which measured 10% faster than the joint sweep
// (bench/strike_loops, twin, p up to 10^6).
inline constexpr uint64_t SweepLimit = 1024;

inline void prefetchBit(const uint32_t* words, uint64_t i, uint64_t bits) {
    if (i < bits) __builtin_prefetch(words + (i >> 5), 1, 0);
}

// What the kernels tell of each bit they clear: nothing (the loops), or its
// index (the split sweep, which may have to put a round's bits back).
struct NoNote {
    void operator()(uint64_t) const {}
};

// Clears bit i; 1 when it was set (and then noted).
template <typename Note>
inline uint32_t clearBit(uint32_t* words, uint64_t i, Note& note) {
    uint32_t& word = words[i >> 5];
    const uint32_t bit = uint32_t{1} << (i & 31);
    const uint32_t set = (word & bit) != 0;
    if constexpr (!std::is_same_v<Note, NoNote>)
        if (set) note(i);
    word &= ~bit;
    return set;
}

// Clears bits i0, i0 + stride, ... below bits; returns how many were set.
template <typename Note = NoNote>
inline uint32_t strikeStride(uint32_t* words, uint64_t i0, uint64_t stride, uint64_t bits, Note note = {}) {
    uint32_t cleared = 0;
    if (stride >= PrefetchStride) {
        const uint64_t ahead = PrefetchDistance * stride;
        for (uint64_t i = i0; i < bits && i < i0 + ahead; i += stride) prefetchBit(words, i, bits);
        for (uint64_t i = i0; i < bits; i += stride) {
            prefetchBit(words, i + ahead, bits);
            cleared += clearBit(words, i, note);
        }
        return cleared;
    }
    for (uint64_t i = i0; i < bits; i += stride) cleared += clearBit(words, i, note);
    return cleared;
}

// Clears every bit i = position (mod period) for the increasing positions
// given, in one increasing sweep, up to index bits (the spare bit behind the
// last value, always clear); returns how many were set.  Long periods walk
// each class on its own instead.
inline uint32_t strikeClasses(uint32_t* words, const uint32_t* positions, std::size_t count,
                              uint64_t period, uint64_t bits) {
    uint32_t cleared = 0;
    if (count == 0) return 0;
    if (period >= SweepLimit) {
        for (std::size_t j = 0; j < count; ++j) cleared += strikeStride(words, positions[j], period, bits);
        return cleared;
    }
    const uint64_t ahead = period >= PrefetchStride ? PrefetchDistance * period : 0;
    // Positions come sorted.  In tiny runs a class may start a period late
    // (its first member was p itself), so a position past the end ends only
    // this round; the sweep ends when the first position does.
    for (uint64_t base = 0; base + positions[0] <= bits; base += period) {
        for (std::size_t j = 0; j < count; ++j) {
            const uint64_t i = base + positions[j];
            if (i > bits) break;
            if (ahead) prefetchBit(words, i + ahead, bits);
            uint32_t& word = words[i >> 5];
            const uint32_t bit = uint32_t{1} << (i & 31);
            cleared += (word & bit) != 0;
            word &= ~bit;
        }
    }
    return cleared;
}
}  // namespace StrikeLoops::Kernels
