// The many-modulus forms of 2^-e mod p, one per processor path.  Each takes
// any odd moduli below 2^63 and returns exactly the portable results; a SIMD
// path hands the moduli outside its lanes' range to the portable one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pow2Batch {

using Routine = void (*)(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);

void portable(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// Four double-precision lanes with fused multiply-add; moduli below 2^50.
void avx2(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// Eight 52-bit integer lanes (IFMA); moduli below 2^52.
void avx512ifma(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);

// Runs a vector block routine (several registers in lockstep, Wide moduli)
// over count moduli while enough remain; a group holding a modulus at or
// above limit, and the tail, go to the portable form, which beats a
// latency-bound single register (41 against 57 million residues per second
// for batches of six, bench/kernel).
template <size_t Wide, typename Block>
inline void inBlocks(const uint64_t* p, uint64_t* out, size_t count, uint32_t e, uint64_t limit, Block wide) {
    size_t i = 0;
    for (; e != 0 && count - i >= Wide; i += Wide) {
        bool fits = true;
        for (size_t j = 0; j < Wide; ++j) fits &= p[i + j] < limit;
        if (fits)
            wide(p + i, out + i, e);
        else
            portable(p + i, out + i, Wide, e);
    }
    portable(p + i, out + i, count - i, e);
}

}  // namespace Pow2Batch
