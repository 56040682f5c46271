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

// Runs a vector block routine over count moduli, Lanes at a time: a short
// tail is padded with 3, and a group holding a modulus at or above limit goes
// to the portable form.
template <size_t Lanes, typename Block>
inline void inBlocks(const uint64_t* p, uint64_t* out, size_t count, uint32_t e, uint64_t limit, Block block) {
    if (e == 0) return portable(p, out, count, e);
    alignas(64) uint64_t padP[Lanes], padOut[Lanes];
    for (size_t i = 0; i < count;) {
        size_t n = count - i < Lanes ? count - i : Lanes;
        bool fits = true;
        for (size_t j = 0; j < n; ++j) fits &= p[i + j] < limit;
        if (!fits) {
            portable(p + i, out + i, n, e);
        } else if (n == Lanes) {
            block(p + i, out + i, e);
        } else {
            for (size_t j = 0; j < Lanes; ++j) padP[j] = j < n ? p[i + j] : 3;
            block(padP, padOut, e);
            for (size_t j = 0; j < n; ++j) out[i + j] = padOut[j];
        }
        i += n;
    }
}

}  // namespace Pow2Batch
