// The strike loop of a run: the first one, chosen from the store kind and the
// type, and the hand-overs to its successors, made here and nowhere else.
#include "fixedn/StrikeLoops.h"

#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "files/Removal.h"
#include "fixedn/StrikeLoopsQueue.h"
#include "fixedn/StrikeLoopsShared.h"

namespace StrikeLoops {
using Shared::sparseRatio;

namespace {
// The step of a class of p in the array: p, or 2p when one parity is stored.
int64_t arrayStep(const RunContext& run, int64_t p) { return (run.parityRestricted ? 2 : 1) * p; }

// Whether a pass over all array entries costs more than lookups for p.
bool lookupsPay(const RunContext& run, int64_t p) { return sparseRatio(arrayStep(run, p)) < 3.0; }

// The first prime for which lookups pay.  The ratio falls as p grows, so a
// bisection finds the very point where the sparse loop used to give way.
int64_t lookupsPayFrom(const RunContext& run) {
    int64_t lo = 1, hi = INT64_MAX / 4;
    if (!lookupsPay(run, hi)) return INT64_MAX;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (lookupsPay(run, mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

int64_t handOverPointOf(const RunContext& run, StrikeLoop loop) {
    if (loop == multiFormBitmapLoop) return MultiFormLimit + 1;
    if (loop == singleFormBitmapLoop) return SingleFormLimit + 1;
    if (loop == sparseArrayLoop) return lookupsPayFrom(run);
    return INT64_MAX;
}
}  // namespace

StrikeLoop select(const RunContext& run) {
    if (store.isFastArray) return fastArrayLoop;
    if (store.isBitmap) {
        switch (modeCode(params.mode)) {
        case 0x1: case 0x2: case 0x101: case 0x102: case 0x200: case 0x8001: case 0x8002:
            return singleFormBitmapLoop;
        default:
            return multiFormBitmapLoop;
        }
    }
    if (lookupsPay(run, params.sievedTo)) return normalArrayLoop;
    ShowStatus("Using sparse array algorithm");
    return sparseArrayLoop;
}

void install(RunContext& run, StrikeLoop loop) {
    run.loop = loop;
    run.handOverAt = handOverPointOf(run, loop);
}

void handOver(RunContext& run, int64_t p) {
    while (p >= run.handOverAt) {
        const StrikeLoop loop = run.loop;
        if (loop == multiFormBitmapLoop) {
            Shared::strikeLastBatch();
            install(run, singleFormBitmapLoop);
        } else if (loop == singleFormBitmapLoop) {
            // The large-prime loop reads and counts bits one by one: nothing
            // may be left in the queue.
            if (Queue::drain() != 0) Removal::checkSurvivors(run, p);
            install(run, largePrimeBitmapLoop);
        } else if (loop == sparseArrayLoop) {
            ShowStatus("Switching from sparse array algorithm to normal array algorithm");
            install(run, normalArrayLoop);
        } else {
            run.handOverAt = INT64_MAX;
        }
    }
}
}  // namespace StrikeLoops
