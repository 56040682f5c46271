// The output file before a run: what to do with one that exists already, and
// whether it can be written at all.
#pragma once

#include <string>

#include "control/SieveFlow.h"

namespace OutputFileCheck {
// Keeps name's contents as name~ beside it for the whole run (the run's
// saves leave that backup alone); failures are silent.
void backUp(const std::string& name);

// An existing output file is backed up, kept or the sieve is cancelled, by the
// options and (interactively) the user's answer.
SieveFlow::Step handleExisting();

// Whether the output file can be written, without touching what it holds.
bool canWrite(const std::string& name);
}  // namespace OutputFileCheck
