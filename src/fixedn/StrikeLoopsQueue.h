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
#include "fixedn/StrikeLoopsBitmapKernels.h"

namespace StrikeLoops::Queue {
// Strides from this many bits on go through the queue.
inline constexpr uint64_t MinStride = uint64_t{1} << 20;
inline constexpr std::size_t Depth = 32;  // 32 and 64 alike, 128 slower (bench/strike_loops)

// Members whose words are fetched as they come and whose bits are cleared
// Depth members later.  The strike queue of the loops is one; the threads of
// the split sweep keep one each over their part of the bitmap.
struct Ring {
    uint32_t index[Depth];
    std::size_t next = 0;
    std::size_t filled = 0;
    uint32_t* words = nullptr;  // the bitmap the queued members belong to

    // Queues i (of bitmap `bitmap`; members still queued for another one
    // are dropped); returns 1 when the member it pushed out was set (and
    // notes it).
    template <typename Note = Kernels::NoNote>
    uint32_t push(uint32_t* bitmap, uint64_t i, Note note = {}) {
        __builtin_prefetch(bitmap + (i >> 5), 1, 3);
        if (words != bitmap) {
            words = bitmap;
            filled = next = 0;
        }
        uint32_t cleared = 0;
        if (filled == Depth)
            cleared = Kernels::clearBit(words, index[next], note);
        else
            ++filled;
        index[next] = static_cast<uint32_t>(i);
        next = (next + 1) % Depth;
        return cleared;
    }
    // Clears every queued bit of `bitmap` (members queued for another one
    // are dropped); returns how many were set.
    template <typename Note = Kernels::NoNote>
    uint32_t drain(uint32_t* bitmap, Note note = {}) {
        uint32_t cleared = 0;
        if (words == bitmap)
            for (std::size_t j = 0; j < filled; ++j) cleared += Kernels::clearBit(bitmap, index[j], note);
        filled = 0;
        next = 0;
        return cleared;
    }
};

inline Ring ring;

inline void push(uint64_t i) { store.survivors -= ring.push(store.bitmap, i); }

// Clears every queued bit; returns how many were set.  Members queued for a
// store that has since been replaced are dropped.
inline uint32_t drain() {
    const uint32_t cleared = ring.drain(store.bitmap);
    store.survivors -= cleared;
    return cleared;
}

// Forgets the queue: at a run start, whose store is a new one.
inline void clear() {
    ring.filled = 0;
    ring.next = 0;
}
}  // namespace StrikeLoops::Queue
