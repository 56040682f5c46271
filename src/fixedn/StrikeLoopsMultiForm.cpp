// The multi-form bitmap loop.  A type with several numbers per k gives one
// prime several classes; the loop gathers them (as positions below the
// period, in increasing order) while the calls for that prime arrive, and
// strikes them all in one increasing sweep when the next prime comes, so each
// prime walks the bitmap once instead of once per class.
//
// A gathered batch is struck by the next prime's first call, by flush (before
// every save) and by the driver's final call (k0 = 1, p = 2); flush also
// empties the strike queue of both bitmap loops.  Above 10^8 a
// prime strikes too few values for batching to pay (the hand-over step
// strikes the last batch and installs the single-form loop), and a prime with
// a single class in the range (p past rangeMax) needs none: the single-form
// loop takes over.
#include <vector>

#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Removal.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeLoopsBitmapKernels.h"
#include "fixedn/StrikeLoopsQueue.h"
#include "fixedn/StrikeLoopsShared.h"

namespace StrikeLoops {
using namespace Shared;

namespace {
struct Batch {
    int64_t prime = 0;  // 0: nothing gathered
    int64_t period = 0;
    // Grows past the usual 99 entries for long chains (two classes per
    // position); reserved once, so that gathering never allocates.
    std::vector<uint32_t> positions;
};

Batch batch;

void clearBatch() {
    batch.prime = 0;
    batch.period = 0;
    batch.positions.clear();
}

void insertPosition(uint32_t position) {
    auto& list = batch.positions;
    auto at = list.end();
    while (at != list.begin() && *(at - 1) > position) --at;
    list.insert(at, position);
}

// Strikes a batch of two or more classes with the bookkeeping of one call.
// report: the prime and k named by the clock check's report, or p = 0 for no
// report; saveP: the prime the emptied-store ending saves with.
void strikeGathered(RunContext& run, int64_t reportP, int64_t reportK, int64_t saveP) {
    const uint32_t before = store.survivors;
    const uint64_t bits = store.bits;
    const uint64_t period = static_cast<uint64_t>(batch.period);
    const std::size_t m = batch.positions.size();
    if (period >= Queue::MinStride && !options.verify && queueMayLag(m * (bits / period + 1))) {
        for (uint32_t position : batch.positions)
            for (uint64_t i = position; i < bits; i += period) Queue::push(i);
    } else {
        Queue::drain();  // the count is exact after this call
        store.survivors -= Kernels::strikeClasses(store.bitmap, batch.positions.data(), m, period, bits);
    }
    addWork(run, period < bits ? bits / period * m : 0);
    if (store.survivors != before && options.verify)
        for (uint32_t position : batch.positions)
            VerifyRemoval(run, params.fixedValue, params.rangeMin + position, batch.prime);
    if (reportP != 0) clockCheck(run, reportP, reportK, batch.period);
    Removal::checkSurvivors(run, saveP);
}

// Strikes whatever is gathered; a single class goes through the single-form
// loop, which does its own bookkeeping.
void strikeBatch(RunContext& run, int64_t reportP, int64_t reportK, int64_t saveP) {
    if (batch.prime == 0) return;
    if (batch.positions.size() == 1) {
        const int64_t k = params.rangeMin + batch.positions.front();
        const int64_t prime = batch.prime;
        clearBatch();
        singleFormBitmapLoop(run, k, prime);
        return;
    }
    strikeGathered(run, reportP, reportK, saveP);
    clearBatch();
}
}  // namespace

void Shared::strikeLastBatch() {
    if (batch.prime == 0) return;
    store.survivors -= Kernels::strikeClasses(store.bitmap, batch.positions.data(), batch.positions.size(),
                                              static_cast<uint64_t>(batch.period), store.bits);
    clearBatch();
}

void startRun() {
    clearBatch();
    batch.positions.reserve(128);
    Queue::clear();
}

void flush(RunContext& run, int64_t p) {
    strikeBatch(run, 0, 0, p);
    if (Queue::drain() != 0) Removal::checkSurvivors(run, p);
}

void multiFormBitmapLoop(RunContext& run, int64_t k0, int64_t p) {
    if (p == 2) {
        // The driver's final call: the gathered batch only, saved (should it
        // empty the store) as sieved to its own prime.
        flush(run, batch.prime + 1);
        return;
    }
    int64_t step;
    if (!classWindow(run, k0, p, step)) return;
    const uint32_t position = static_cast<uint32_t>(k0 - params.rangeMin);
    if (p == batch.prime) {
        insertPosition(position);
        return;
    }
    if (batch.prime != 0) {
        if (batch.positions.size() == 1) {
            const int64_t k = params.rangeMin + batch.positions.front();
            const int64_t prime = batch.prime;
            clearBatch();
            // The one hand-over that the store decides rather than p: the
            // previous prime brought a single class.
            install(run, singleFormBitmapLoop);
            singleFormBitmapLoop(run, k, prime);
            singleFormBitmapLoop(run, k0, p);
            return;
        }
        strikeGathered(run, p, k0, p);
    }
    batch.prime = p;
    batch.period = step;
    batch.positions.assign(1, position);
}
}  // namespace StrikeLoops
