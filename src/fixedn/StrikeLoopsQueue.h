// The strike queue of the bitmap loops.  A prime far above the bitmap's size
// has at most a few members in it, each in a cache line of its own, and the
// next prime's members lie elsewhere again: striking them at once waits on
// memory for every one.  The queue fetches the word of each member as it
// arrives and clears the bit Depth members later, when the word is there, so
// that many fetches are in flight together.
//
// Clearing commutes, so the only effect of the delay is that the survivor
// count lags by at most Depth members between calls; everything that needs it
// exact (a save, the hand-over to the large-prime loop) drains the queue
// first, and verification runs without the queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/CandidateStore.h"

namespace StrikeLoops::Queue {
// Strides from this many bits on go through the queue.
inline constexpr uint64_t MinStride = uint64_t{1} << 20;
inline constexpr std::size_t Depth = 32;  // 32 and 64 alike, 128 slower (bench/strike_loops)

struct Ring {
    uint32_t index[Depth];
    std::size_t next = 0;
    std::size_t filled = 0;
    const uint32_t* bitmap = nullptr;  // the bitmap the queued members belong to
};

inline Ring ring;

// Clears bit i of the store; true when it was set.
inline bool apply(uint32_t i) {
    uint32_t& word = store.bitmap[i >> 5];
    const uint32_t bit = uint32_t{1} << (i & 31);
    const bool set = (word & bit) != 0;
    word &= ~bit;
    store.survivors -= set;
    return set;
}

inline void push(uint64_t i) {
    __builtin_prefetch(store.bitmap + (i >> 5), 1, 3);
    if (ring.filled == Depth)
        apply(ring.index[ring.next]);
    else if (ring.filled++ == 0)
        ring.bitmap = store.bitmap;
    ring.index[ring.next] = static_cast<uint32_t>(i);
    ring.next = (ring.next + 1) % Depth;
}

// Clears every queued bit; returns how many were set.  Members queued for a
// store that has since been replaced are dropped.
inline uint32_t drain() {
    uint32_t cleared = 0;
    if (ring.bitmap == store.bitmap)
        for (std::size_t j = 0; j < ring.filled; ++j) cleared += apply(ring.index[j]);
    ring.filled = 0;
    ring.next = 0;
    return cleared;
}

// Forgets the queue: at a run start, whose store is a new one.
inline void clear() {
    ring.filled = 0;
    ring.next = 0;
}
}  // namespace StrikeLoops::Queue
