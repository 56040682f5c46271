// The main loop: the main menu, the new-file and continue flows, the run and
// what follows it (the next auto-increment run, the tester, or the menu again).
#pragma once

#include <string>

#include "control/SieveFlow.h"
#include "run/SieveRun.h"

namespace MainLoop {
// Every run starts here; tests put a fake run in its place.
inline RunEnding (*startRun)(bool newFile, const std::string& keptBackupOf) = &SieveRun::start;

// The exit status of the program: 1 when an unattended sieve was refused.
int run();
void resetDefaults();
bool checkUnattended();
}  // namespace MainLoop
