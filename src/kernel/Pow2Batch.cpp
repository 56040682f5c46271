// The portable batch form of 2^-e mod p: the 64-bit Montgomery lockstep for
// any moduli.  It runs everywhere and is the reference for the vector paths.
// (32-bit lanes on scalars lose to it even below 2^32: 32 against 57 million
// residues per second near 10^9, bench/kernel BlockKernel.)
#include "kernel/Pow2Batch.h"

namespace Pow2Batch {

void portable(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    size_t i = 0;
    for (; i + 6 <= count; i += 6) Montgomery::invPow2Lockstep<6>(p + i, out + i, e);
    for (; i + 2 <= count; i += 2) Montgomery::invPow2Lockstep<2>(p + i, out + i, e);
    if (i < count) Montgomery::invPow2Lockstep<1>(p + i, out + i, e);
}

}  // namespace Pow2Batch
