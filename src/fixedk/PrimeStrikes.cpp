// The ending of a fixed-k prime, as the strike loops of the fixed-n engine
// end theirs: the same messages, the same save before the status-3 exit.
#include "fixedk/PrimeStrikes.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "core/RunState.h"
#include "core/RunValues.h"
#include "files/OutputFile.h"
#include "files/Progress.h"
#include "files/Removal.h"

namespace FixedK {

// A log that cannot be written is said at once, then once a minute while it
// lasts, as for the sieve file.
void PrimeStrikes::logRemoval(int64_t n) const {
    static RetryNotice notice;
    std::FILE* file;
    while (!(file = std::fopen(RemovalLogName, "a"))) {
        notice.failed(RemovalLogName, errno);
        waitBeforeRetry();
    }
    errno = 0;
    const bool written = std::fprintf(file, "p=%" PRId64 " divides n=%" PRId64 "\n", p, n) > 0;
    if (std::fclose(file) != 0 || !written) notice.failed(RemovalLogName, errno != 0 ? errno : EIO);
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
