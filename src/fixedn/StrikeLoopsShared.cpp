// Bookkeeping shared by the strike loops.  When the last candidate goes, the
// emptied-store ending is latched for the driver, which ends the run after
// the current prime (Removal::checkSurvivors).
#include "fixedn/StrikeLoopsShared.h"

#include <algorithm>

#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "files/Removal.h"
#include "files/StopCriteria.h"
#include "fixedn/StrikeLoopsQueue.h"

namespace StrikeLoops::Shared {
bool queueMayLag(uint64_t members) {
    return store.survivors > StopCriteria::countFloor() + Queue::Depth + members;
}

void afterVerifiedRemoval(RunContext& run, int64_t k, int64_t p) {
    if (options.logRemoved) LogRemoval(run, p, k);
    std::time_t now = currentTime();
    --store.survivors;
    if (static_cast<int32_t>(now) != rateWindow.newestTime()) ReportProgress(now, p, k);
    Removal::checkSurvivors(run, p);
}

void afterRemoval(RunContext& run, int64_t k, int64_t p) {
    if (options.verify) VerifyRemoval(run, params.fixedValue, k, p);
    afterVerifiedRemoval(run, k, p);
}

// The counter saturates instead of wrapping: a wrapped counter would delay
// the next clock check by a whole quantum.
void addWork(RunContext& run, uint64_t strides) {
    uint64_t counter = uint64_t{run.workCounter} + strides + 100;
    run.workCounter = static_cast<uint32_t>(std::min<uint64_t>(counter, UINT32_MAX));
}

void clockCheck(RunContext& run, int64_t p, int64_t k, int64_t stride) {
    if (run.workCounter <= run.workQuantum) return;
    if (store.survivors == rateWindow.newestCount()) {
        // Nothing removed since the last report: look again at the next call.
        run.workCounter -= 100;
        return;
    }
    run.workCounter = 0;
    std::time_t now = currentTime();
    int64_t dt = now - run.quantumStart;
    double factor = dt == 0 ? 5.0 : (stride < static_cast<int64_t>(store.bits) ? 2.0 : 3.0) / dt;
    double quantum = run.workQuantum * factor;
    // At least 1, so that a quantum shrunk by a long gap can grow again.
    run.workQuantum = quantum >= static_cast<double>(MaxWorkQuantum)
                                ? static_cast<uint32_t>(MaxWorkQuantum)
                                : std::max<uint32_t>(1, static_cast<uint32_t>(quantum));
    run.quantumStart = now;
    ReportProgress(now, p, k);
}
}  // namespace StrikeLoops::Shared
