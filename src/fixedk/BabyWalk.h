// The baby steps of a small base b (2 to 8) with stride 1: eight chains of
// multiplications by b modulo p, each made of b - 1 modular additions, and
// each value looked up in the giant table's presence filter.  The walk only
// collects the filter's hits (rare, about giants / 2^20 of the steps, plus the
// true matches), so that the processor-specific walks stay small: the
// portable one runs the eight chains in registers, the AVX-512 one runs them
// in the eight lanes of one register and gathers their filter words at once.
// Both report the hits in the same order (step by step, chain by chain), so
// every path strikes in the same order and writes the same files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace FixedK {

inline constexpr uint64_t PresenceWordMask = 32767;  // 2^20 bits in 32-bit words

struct BabyHit {
    uint32_t s;  // chain * steps + step: the baby index
    uint64_t y;  // the baby value (Montgomery form)
};

inline constexpr uint32_t LargestWalkBase = 8;

// starts: the eight chains' first values; steps: the steps per chain; base:
// the multiplier of a step.  Writes the hits to hits (room for 8*steps) and
// returns how many.
using BabyWalk = size_t (*)(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                            uint32_t base, BabyHit* hits);

size_t babyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint32_t base, BabyHit* hits);
size_t babyWalkAvx512(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                      uint32_t base, BabyHit* hits);

enum class WalkPath : uint8_t { Best = 0, Portable = 1, Avx512 = 2 };
// The walk the searches use: the best one the processor runs, unless a test
// or a benchmark forces one.  false (and no change) when the processor lacks it.
bool useWalkPath(WalkPath path);
BabyWalk babyWalk();

}  // namespace FixedK
