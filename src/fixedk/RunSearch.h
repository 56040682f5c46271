// The search of a fixed-k run: the family, the stride and sizes of the
// baby-step giant-step search, and its giant table, set up once per run (or
// per phase of the fixed-k driver) and used for every prime.
#pragma once

#include <cstdint>

#include "fixedk/Family.h"
#include "fixedk/PrimeStrikes.h"
#include "fixedk/Stride.h"
#include "fixedk/StepSearch.h"

namespace FixedK {

struct RunSearch {
    Family family;
    SearchShape shape;
    GiantTable table;
    bool tiny = false;

    // Sizes the search for the stride and allocates the table; false after
    // the message when the memory is not there.  ratio: the cost of a giant
    // step over a baby step.
    bool prepare(const Family& f, const Stride& stride, double ratio);

    // Searches prime p and strikes what it finds; false when p was skipped.
    bool apply(PrimeStrikes& strikes) {
        SearchPlan plan;
        if (family.plan(static_cast<uint64_t>(strikes.p), shape, plan)) {
            search(plan, shape, table, [&](uint64_t position) { strikes.strike(position); });
        } else {
            // A prime of the base divides no number but that of n = 0.
            if (family.nmin != 0 || family.base % strikes.p != 0) return false;
            if (family.dividesAtZero(static_cast<uint64_t>(strikes.p))) strikes.strike(0);
        }
        if (tiny && strikes.tinyCount != 0)
            strikes.keepPrimeNumbers([this](int64_t n) { return family.exactly(n); });
        return true;
    }
};

// The giant step costs about this many baby steps: a Montgomery product and
// an insertion against a doubling and a gathered load (base 2, stride 1; 16
// ran fastest for 3.2^n-1 with 900,001 n near p = 10^9, against 8 and 24),
// against b - 1 modular additions and that load (small bases), or against a
// Montgomery product and a load.
inline double giantCost(const Family& f, uint32_t g) {
    if (g != 1 || f.base > LargestWalkBase) return 1.5;
    return 16.0 / (f.base - 1);
}

}  // namespace FixedK
