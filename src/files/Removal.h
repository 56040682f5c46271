// What follows a removal: the removal log "Cribler.del" (primes of 2^32 and
// up) and the verification, which recomputes the removed candidate's numbers
// modulo p and stops the program when p divides none of them; the count
// checks after a prime's removals, with the ending of an emptied store.
#pragma once

#include <cstdint>

#include "core/RunContext.h"

inline constexpr const char* RemovalLogName = "Cribler.del";

// Appends "p=<p> divides <varLetter>=<value>" to Cribler.del when p is one
// whose removals are logged (Removal::firstLoggedPrime).  A log that cannot be
// opened is retried every 10 ms, with a notice at once and then once a minute;
// a failed write is told the same way; a write given up removes the run's
// parts file, if any.
void LogRemoval(const RunContext& run, int64_t p, int64_t value);

// Returns when p divides a number of the run's family for (n, k); otherwise
// shows the failure, writes cribler.err, sets RunState to Interrupted and
// ends the program with status 3.  Fixed-n loops pass fixedValue and the
// removed k (or the first k of the class), fixed-k loops the removed n and
// fixedValue.  The run gives the text of a product k for the report.
void VerifyRemoval(const RunContext& run, int32_t n, int64_t k, int64_t p);

namespace Removal {
// The removal log holds the removals by primes from this one up, where
// removals are rare: 2^32 for the fixed-n families, 1,000,001 for the fixed-k
// ones (of the run in params).
int64_t firstLoggedPrime();
// The check of VerifyRemoval without its ending.
bool divides(int32_t n, int64_t k, int64_t p);
// After a prime's removals: the Remaining criterion, and the emptied-store
// ending when no candidate is left.
void checkSurvivors(RunContext& run, int64_t p);
// The ending of a run whose last candidate p has just removed, latched in
// the run once with its message: in the main run Emptied (the run saves
// with p and the program ends with status 3), otherwise (a sub-range, or a
// stop already asked for) Finished.  The loop ends the run after this prime.
void endEmptiedStore(RunContext& run, int64_t p);
// Ends the program at once with exit status 3: no save, no rewrite of the
// configuration file.  The exit of both abrupt endings (a failed
// verification here, an emptied main run in the main loop), so that tests
// can run them in a child process.
[[noreturn]] void endProgram();
}  // namespace Removal
