// A sieve run from its start to its end, for both engines: the sieve start,
// the driver and the sieving of a new range in parts.  Each returns how the
// run ended, and the main loop acts on it.
#pragma once

#include <string>

#include "core/RunEnding.h"

namespace SieveRun {
// The whole run: Refused (no run, no output file), Emptied (the main run
// removed its last candidate; the file is saved, and an unattended sieve ends
// with status 3) or how the driver ended it.
RunEnding start(bool newFile);
// Runs the sieve over the primes, saving into saveName (the output file of
// the main run, the temporary file of a part of a new range); the final save
// is made.
RunEnding drive(const std::string& saveName, bool periodicSaves);
bool sieveInParts();
}  // namespace SieveRun
