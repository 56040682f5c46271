// What follows a removal: the removal log "Cribler.del" (primes of 2^32 and
// up) and the verification, which recomputes the removed candidate's numbers
// modulo p and stops the program when p divides none of them.  The two abrupt
// endings of a run (a failed verification, a store emptied in the main run)
// leave the program through Removal::endProgram.
#pragma once

#include <cstdint>

inline constexpr const char* RemovalLogName = "Cribler.del";

// Appends "p=<p> divides <varLetter>=<value>" to Cribler.del when p >= 2^32
// (the fixed-n loops' threshold).
void LogRemoval(int64_t p, int64_t value);
// The same line whatever p (the fixed-k routines log from their own
// threshold).  A log that cannot be opened is retried every 10 ms, with a
// notice at once and then once a minute; a failed write is told the same way.
void AppendToRemovalLog(int64_t p, int64_t value);

// Returns when p divides a number of the run's family for (n, k); otherwise
// shows the failure, writes cribler.err, sets RunState to Interrupted and
// ends the program with status 3.  Fixed-n loops pass fixedValue and the
// removed k (or the first k of the class), fixed-k loops the removed n and
// fixedValue.
void VerifyRemoval(int32_t n, int64_t k, int64_t p);

namespace Removal {
// The check of VerifyRemoval without its ending.
bool divides(int32_t n, int64_t k, int64_t p);
// The ending of a run whose last candidate p has just removed: in the main
// run the file is saved with p and the program ends (status 3); otherwise
// (a sub-range, or a stop already asked for) the finished flag tells the
// driver to end the run after this prime, with its message once.
void endEmptiedStore(int64_t p);
// Ends the program at once with exit status 3: no save, no rewrite of the
// configuration file.  The one exit of both abrupt endings, so that tests can
// run them in a child process.
[[noreturn]] void endProgram();
}  // namespace Removal
