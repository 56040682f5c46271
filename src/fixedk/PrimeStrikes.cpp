// The ending of a fixed-k prime, as the strike loops of the fixed-n engine
// end theirs: the same messages, the same save before the status-3 exit.
#include "fixedk/PrimeStrikes.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "core/RunState.h"
#include "core/RunValues.h"
#include "files/Progress.h"
#include "files/Removal.h"

namespace FixedK {

void PrimeStrikes::logRemoval(int64_t n) const {
    std::FILE* file;
    while (!(file = std::fopen("Cribler.del", "a")))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(file, "p=%" PRId64 " divides n=%" PRId64 "\n", p, n);
    std::fclose(file);
}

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
