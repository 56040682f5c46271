// The ending of a fixed-k prime, as the strike loops of the fixed-n engine
// end theirs: the same messages, the same save before the status-3 exit.
#include "fixedk/PrimeStrikes.h"

#include "core/RunState.h"
#include "core/RunValues.h"
#include "files/Progress.h"
#include "files/Removal.h"

namespace FixedK {

void PrimeStrikes::logRemoval(int64_t n) const { AppendToRemovalLog(p, n); }

bool PrimeStrikes::clockMoved() { return static_cast<int32_t>(currentTime()) != rateWindow.newestTime(); }

void PrimeStrikes::finish(bool report) {
    if (options.verify) VerifyRemoval(static_cast<int32_t>(lastRemoved), params.fixedValue, p);
    if (report) ReportProgress(currentTime(), p, lastRemoved);
    if (runState == RunState::Sieving && options.stopKind == StopKind::Remaining &&
        static_cast<int64_t>(store.survivors) <= options.stopValue)
        runState = RunState::Stop;
    if (store.survivors == 0) Removal::endEmptiedStore(p);
}

}  // namespace FixedK
