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

}  // namespace Pow2Batch
