// The output file before a run: what to do with one that exists already, and
// whether it can be written at all.
#pragma once

#include <string>

#include "control/SieveFlow.h"

namespace OutputFileCheck {
// Keeps name's contents as name~ beside it for the whole run; true when it
// did (failures are silent).
bool backUp(const std::string& name);

// An existing output file is backed up, kept or the sieve is cancelled, by the
// options and (interactively) the user's answer.  keptBackupOf becomes the
// output file when its backup was kept (the run's saves leave that backup
// alone), else empty.
SieveFlow::Step handleExisting(std::string& keptBackupOf);

// Whether the output file can be written, without touching what it holds.
bool canWrite(const std::string& name);
}  // namespace OutputFileCheck
