// Placeholder until the main loop lands: no menu yet.
#include "control/MainLoop.h"

#include "control/ProgramOptions.h"
#include "files/RunState.h"

namespace MainLoop {
void run() {}

void resetDefaults() {
    runState = RunState::Interrupted;
    options.newFile = true;
    options.MinutesBetweenWrites = 30;
}

bool checkUnattended() { return false; }
}  // namespace MainLoop
