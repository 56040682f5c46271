// The single-form and large-prime bitmap loops.  Below 10^9 a class is walked
// with the bare bit-strike kernel and the bookkeeping is done once per call
// (verification of the class, pacing, clock); above it (from the hand-over
// step) a class holds at most a few values, so each one is tested and gets the
// full per-removal bookkeeping.
// Classes far sparser than a cache line go through the strike queue.
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Removal.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeLoopsBitmapKernels.h"
#include "fixedn/StrikeLoopsQueue.h"
#include "fixedn/StrikeLoopsShared.h"

namespace StrikeLoops {
using namespace Shared;

void singleFormBitmapLoop(RunContext& run, int64_t k0, int64_t p) {
    int64_t step;
    if (!classWindow(run, k0, p, step)) return;
    const uint32_t before = store.survivors;
    const uint64_t bits = store.bits;
    const uint64_t stride = static_cast<uint64_t>(step);
    const uint64_t i0 = static_cast<uint64_t>(k0 - params.rangeMin);
    if (stride >= Queue::MinStride && !options.verify && queueMayLag(bits / stride + 1)) {
        for (uint64_t i = i0; i < bits; i += stride) Queue::push(i);
    } else {
        Queue::drain();  // the count is exact after this call
        store.survivors -= Kernels::strikeStride(store.bitmap, i0, stride, bits);
    }
    addWork(run, stride < bits ? bits / stride : 0);
    if (store.survivors != before && options.verify) VerifyRemoval(run, params.fixedValue, k0, p);
    clockCheck(run, p, k0, step);
    Removal::checkSurvivors(run, p);
}

void largePrimeBitmapLoop(RunContext& run, int64_t k0, int64_t p) {
    int64_t step;
    if (!classWindow(run, k0, p, step)) return;
    const int64_t last = lastOfClass(k0, step);
    for (int64_t k = k0;; k += step) {
        const uint32_t i = static_cast<uint32_t>(k - params.rangeMin);
        if (CandidateStore::testBit(i)) {
            CandidateStore::clearBit(i);
            afterRemoval(run, k, p);
        }
        if (k == last) break;
    }
}
}  // namespace StrikeLoops
