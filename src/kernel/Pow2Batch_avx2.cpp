// Placeholder until the vector form lands: the portable form.
#include "kernel/Pow2Batch.h"

namespace Pow2Batch {
void avx2(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) { portable(p, out, count, e); }
}  // namespace Pow2Batch
