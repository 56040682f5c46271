// The giant values of the search: T_j = t*b^-(j*m) for j < giants, in
// Montgomery form, each the fully reduced number, so every path fills the
// same table.  The portable walk runs four chains with the step b^-4m; the
// AVX-512 IFMA one, for p below WideModulusLimit and more than a few giants,
// sixteen chains in two registers with the step b^-16m by Shoup's method
// (the multiplication walk's product), from sixteen first values made
// portably; the AVX2 one the same sixteen chains in four registers as exact
// doubles, for p below NarrowModulusLimit.
#pragma once

#include <cstdint>

#include "kernel/Montgomery.h"

namespace FixedK {

// start: T_0; step: b^-m (both Montgomery form).  Writes values[0..giants).
using GiantWalk = void (*)(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants,
                           uint64_t* values);

void giantWalkPortable(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants,
                       uint64_t* values);
// Any modulus: at or above NarrowModulusLimit it walks portably.
void giantWalkAvx2(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants, uint64_t* values);
// Any modulus: at or above WideModulusLimit it walks portably.
void giantWalkAvx512Ifma(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint32_t giants,
                         uint64_t* values);

}  // namespace FixedK
