// The ending of a fixed-k prime, as the strike loops of the fixed-n engine
// end theirs: the same messages, the same save before the status-3 exit.
#include "fixedk/PrimeStrikes.h"

#include "files/Progress.h"
#include "files/Removal.h"

namespace FixedK {

bool PrimeStrikes::clockMoved() { return static_cast<int32_t>(currentTime()) != rateWindow.newestTime(); }

void PrimeStrikes::finish(bool report) {
    if (options.verify) VerifyRemoval(run, static_cast<int32_t>(lastRemoved), params.fixedValue, p);
    if (report) ReportProgress(currentTime(), p, lastRemoved);
    Removal::checkSurvivors(run, p);
}

}  // namespace FixedK
