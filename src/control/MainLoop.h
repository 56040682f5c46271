// The main loop: the main menu, the new-file and continue flows, the run and
// what follows it.
#pragma once

namespace MainLoop {
void run();
void resetDefaults();
bool checkUnattended();
}  // namespace MainLoop
