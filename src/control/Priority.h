// Runs a sieve at the lowest scheduling priority, or at normal priority.
#pragma once

#include <string>

#include "core/RunEnding.h"

namespace Priority {
// Calls run(newFile, keptBackupOf) and returns how the run ended.  With lowest set the call runs on a thread of its own
// under SCHED_IDLE, which the main thread waits for: the lowered priority ends
// with that thread, so the program is back at normal priority after every run
// without any privilege (an unprivileged thread cannot leave SCHED_IDLE).
RunEnding runSieve(RunEnding (*run)(bool newFile, const std::string& keptBackupOf), bool newFile,
                   const std::string& keptBackupOf, bool lowest);

// The policy that the calling thread runs under (SCHED_OTHER, SCHED_IDLE, ...).
int currentPolicy();
}  // namespace Priority
