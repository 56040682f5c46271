// Continuing an old sieve file: its name, the output name, the file read back
// and its values shown.
#pragma once

#include "control/SieveFlow.h"

namespace ContinueFlow {
// Ends the sieve when the file cannot be read (the reader has said why).
SieveFlow::Step run();
}  // namespace ContinueFlow
