// The part of the set-up that new and continued sieves share: the
// auto-increment plan and output name, the stop criterion, the Fermat-divisor
// question, the output file and the last confirmation.
#pragma once

#include <string>

#include "control/SieveFlow.h"

namespace RunSetup {
// keptBackupOf: the output file when its backup from before the run was
// kept as "name~" (the run's saves leave it alone), else empty.
SieveFlow::Step prepare(std::string& keptBackupOf);

// The stop criterion in words ("Sieve up to p = 1000000000", ...); empty for
// a manual stop.
std::string describeStopCriterion();
}  // namespace RunSetup
