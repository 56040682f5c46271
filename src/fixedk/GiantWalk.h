// The giant values of the search: T_j = t*b^-(j*m) for j < giants, in
// Montgomery form, each the fully reduced number, so every path fills the
// same table.  The portable walk runs four chains with the step b^-4m; the
// AVX-512 IFMA one, for p below WideModulusLimit and more than a few giants,
// sixteen chains in two registers with the step b^-16m by Shoup's method
// (the multiplication walk's product), from sixteen first values made
// portably; the AVX2 one the same sixteen chains in four registers as exact
// doubles, for p below NarrowModulusLimit.
//
// The scan that follows a filter hit finds the giant values equal to the
// baby value: a plain loop, or four comparisons at once on AVX2.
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

// The giant values of a search over held classes: one row of giants per
// class, values[j*rows + a] = values[a]*step^j for j < giants, from the
// first values values[0..rows); the rows walk side by side.
using GiantRows = void (*)(const Montgomery::Modulus& mod, uint32_t rows, uint64_t step, uint32_t giants,
                           uint64_t* values);

void giantRowsPortable(const Montgomery::Modulus& mod, uint32_t rows, uint64_t step, uint32_t giants,
                       uint64_t* values);
// Any modulus: at or above NarrowModulusLimit, or for fewer than four rows,
// it walks portably.
void giantRowsAvx2(const Montgomery::Modulus& mod, uint32_t rows, uint64_t step, uint32_t giants, uint64_t* values);

// The first FirstGiants values of a lane walk, T_0 to T_15 (four by b^-m,
// four more by b^-4m, then eight by b^-8m); returns b^-16m, Montgomery form.
inline constexpr uint32_t FirstGiants = 16;
uint64_t firstGiants(const Montgomery::Modulus& mod, uint64_t start, uint64_t step, uint64_t* T);

// Writes to found, in increasing order, every j < count with values[j] == y
// (room for count), and returns how many.
using GiantScan = uint32_t (*)(const uint64_t* values, uint32_t count, uint64_t y, uint32_t* found);

uint32_t giantScanPortable(const uint64_t* values, uint32_t count, uint64_t y, uint32_t* found);
uint32_t giantScanAvx2(const uint64_t* values, uint32_t count, uint64_t y, uint32_t* found);

}  // namespace FixedK
