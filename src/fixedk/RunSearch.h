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

    // Searches prime p: hit(position) for every position found (below N or
    // not); false when p was skipped.
    template <typename Hit>
    bool find(uint64_t p, Hit hit) {
        SearchPlan plan;
        if (family.plan(p, shape, plan)) {
            search(plan, shape, table, hit);
            return true;
        }
        // A prime of the base divides no number but that of n = 0.
        if (family.nmin != 0 || family.base % p != 0) return false;
        if (family.dividesAtZero(p)) hit(0);
        return true;
    }

    // In tiny mode, gives the bits back to the numbers equal to the prime.
    void keepPrimeNumbers(PrimeStrikes& strikes) const {
        if (tiny && strikes.tinyCount != 0)
            strikes.keepPrimeNumbers([this](int64_t n) { return family.exactly(n); });
    }

    // Searches prime p and strikes what it finds; false when p was skipped.
    bool apply(PrimeStrikes& strikes) {
        if (!find(static_cast<uint64_t>(strikes.p), [&](uint64_t position) { strikes.strike(position); }))
            return false;
        keepPrimeNumbers(strikes);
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
