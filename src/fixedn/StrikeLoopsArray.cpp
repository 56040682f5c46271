// The loops of the value stores.  The fastarray removes by hash lookup.  The
// array either looks each member of the class up by binary search (normal
// algorithm) or, while the class has many members compared with the entries,
// tests every entry against the class in one pass (sparse algorithm); the
// ratio of the two costs is x = ln(entries) * range / (entries * step), and
// the hand-over step replaces the sparse loop for good once x drops below 3.
#include <cmath>

#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Removal.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeLoopsShared.h"

namespace StrikeLoops {
using namespace Shared;

double Shared::sparseRatio(int64_t step) {
    const double count = store.entryCount;
    return std::log(count) * static_cast<double>(params.rangeMax - params.rangeMin) / (count * step);
}

void fastArrayLoop(RunContext& run, int64_t k0, int64_t p) {
    int64_t step;
    if (!classWindow(run, k0, p, step)) return;
    const int64_t last = lastOfClass(k0, step);
    for (int64_t k = k0;; k += step) {
        if (FastArray::remove(k)) afterRemoval(run, k, p);
        if (k == last) break;
    }
}

// The class increases, so each search starts behind the previous find.
void normalArrayLoop(RunContext& run, int64_t k0, int64_t p) {
    int64_t step;
    if (!classWindow(run, k0, p, step)) return;
    uint64_t* from = store.array;
    uint64_t* const end = store.array + store.entryCount;
    const int64_t last = lastOfClass(k0, step);
    for (int64_t k = k0;; k += step) {
        from = CandidateStore::firstEntryNotBelow(from, end, k);
        if (from == end) break;
        if (*from == static_cast<uint64_t>(k)) {  // present and not removed
            if (options.verify) VerifyRemoval(run, params.fixedValue, k, p);
            *from |= RemovedMark;
            afterVerifiedRemoval(run, k, p);
        }
        if (k == last) break;
    }
}

// No window: an entry v is in the class when v >= k0 and step divides
// v - k0, which also covers a k0 of p or more (and one below rangeMin, which
// is no candidate: the log and the report name the value removed).
void sparseArrayLoop(RunContext& run, int64_t k0, int64_t p) {
    int64_t step = p;
    if (run.parityRestricted) {
        step = 2 * p;
        if ((k0 & 1) == static_cast<int64_t>(params.base & 1)) k0 += p;
        if (k0 > params.rangeMax) return;
    }
    const uint64_t first = static_cast<uint64_t>(k0);
    const uint64_t stride = static_cast<uint64_t>(step);
    for (uint32_t i = 0; i < store.entryCount; ++i) {
        const uint64_t v = store.array[i];
        if ((v & RemovedMark) || v < first || (v - first) % stride != 0) continue;
        const auto k = static_cast<int64_t>(v);
        if (options.verify) VerifyRemoval(run, params.fixedValue, k, p);
        store.array[i] = v | RemovedMark;
        afterVerifiedRemoval(run, k, p);
    }
}
}  // namespace StrikeLoops
