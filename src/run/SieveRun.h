// A sieve run from its start to its end, for both engines: the sieve start,
// the driver and the sieving of a new range in parts.  Each returns how the
// run ended, and the main loop acts on it.
#pragma once

#include <string>

#include "core/RunContext.h"
#include "core/RunEnding.h"
#include "run/RunLook.h"

namespace SieveRun {
// The whole run, in a run context of its own: Refused (no run, no output
// file), Emptied (the main run removed its last candidate; the file is saved,
// and an unattended sieve ends with status 3) or how the driver ended it.
// keptBackupOf: the output file whose contents from before the run the
// output-file check kept as "name~", which the run's saves leave alone.
RunEnding start(bool newFile, const std::string& keptBackupOf = {});
// Runs the sieve over the primes, saving into target (the output file of the
// main run, the parts file of a new range); the final save is made.
RunEnding drive(RunContext& run, const Run::SaveTarget& target, bool periodicSaves);
// A new range too large for one bitmap, sieved part by part into the parts
// file (run.partsFile while it does); false when not every part was sieved.
bool sieveInParts(RunContext& run, const std::string& keptBackupOf);
}  // namespace SieveRun
