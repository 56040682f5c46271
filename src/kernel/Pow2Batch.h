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

// Runs vector block routines over count moduli: the wide block (several
// registers in lockstep, Wide moduli) while enough remain, then the narrow
// one (one register, Narrow moduli) with a tail padded by 3.  A group holding
// a modulus at or above limit goes to the portable form.
template <size_t Wide, size_t Narrow, typename WideBlock, typename NarrowBlock>
inline void inBlocks(const uint64_t* p, uint64_t* out, size_t count, uint32_t e, uint64_t limit,
                     WideBlock wide, NarrowBlock narrow) {
    if (e == 0) return portable(p, out, count, e);
    auto fits = [&](size_t from, size_t n) {
        bool all = true;
        for (size_t j = 0; j < n; ++j) all &= p[from + j] < limit;
        return all;
    };
    size_t i = 0;
    for (; count - i >= Wide; i += Wide) {
        if (fits(i, Wide))
            wide(p + i, out + i, e);
        else
            portable(p + i, out + i, Wide, e);
    }
    alignas(64) uint64_t padP[Narrow], padOut[Narrow];
    for (; i < count; i += Narrow) {
        size_t n = count - i < Narrow ? count - i : Narrow;
        if (!fits(i, n)) {
            portable(p + i, out + i, n, e);
            continue;
        }
        for (size_t j = 0; j < Narrow; ++j) padP[j] = j < n ? p[i + j] : 3;
        narrow(padP, padOut, e);
        for (size_t j = 0; j < n; ++j) out[i + j] = padOut[j];
    }
}

}  // namespace Pow2Batch
