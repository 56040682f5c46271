// The per-prime routines of the fixed-k forms that run under the fixed-n
// driver: k*2^n+-1 with a short or a long range of n (and k#, product k),
// b^n+-k of base 2, and the general base for both forms; each with a tiny
// variant for runs whose numbers may equal a prime.  Called once per prime,
// each finds the n for which p divides the number and removes them from the
// store itself, then ends the prime as the strike loops do.
#pragma once

#include <cstdint>

#include "core/Routines.h"

namespace FixedKLoops {

void ShortRangeResidue(int64_t& p);
void ShortRangeTinyResidue(int64_t& p);
void LongRangeResidue(int64_t& p);
void LongRangeTinyResidue(int64_t& p);
void GeneralBaseResidue(int64_t& p);
void GeneralBaseTinyResidue(int64_t& p);

// The routine of the run in params, starting above sievedTo; the routines
// set up their tables at their first call.
ResidueRoutine choose(int64_t sievedTo);

}  // namespace FixedKLoops
