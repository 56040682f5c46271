// The two inner loops of the bitmap strike loops.  They only clear bits and
// count what they cleared: no call, no test of the sieve type, no clock, so
// that a small prime's walk over a bitmap of 10^8 bits runs at memory speed.
// Bit indexes are carried in 64 bits: index + stride may pass 2^32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace StrikeLoops::Kernels {
// Clears bits i0, i0 + stride, ... below bits; returns how many were set.
inline uint32_t strikeStride(uint32_t* words, uint64_t i0, uint64_t stride, uint64_t bits) {
    uint32_t cleared = 0;
    for (uint64_t i = i0; i < bits; i += stride) {
        uint32_t& word = words[i >> 5];
        const uint32_t bit = uint32_t{1} << (i & 31);
        cleared += (word & bit) != 0;
        word &= ~bit;
    }
    return cleared;
}

// Clears every bit i = position (mod period) for the increasing positions
// given, in one increasing sweep, up to index bits (the spare bit behind the
// last value, always clear); returns how many were set.
inline uint32_t strikeClasses(uint32_t* words, const uint32_t* positions, std::size_t count,
                              uint64_t period, uint64_t bits) {
    uint32_t cleared = 0;
    for (uint64_t base = 0;; base += period) {
        for (std::size_t j = 0; j < count; ++j) {
            const uint64_t i = base + positions[j];
            if (i > bits) return cleared;
            uint32_t& word = words[i >> 5];
            const uint32_t bit = uint32_t{1} << (i & 31);
            cleared += (word & bit) != 0;
            word &= ~bit;
        }
    }
}
}  // namespace StrikeLoops::Kernels
