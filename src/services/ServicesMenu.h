// The services menu: Duplicate, Merge and Split, reached from the main menu,
// and the single service that the command line may ask for instead.
#pragma once

#include "core/ProgramOptions.h"

namespace ServicesMenu {
// Offers the services until the user wants no more.  After each service the
// caller's resetDefaults runs (the main loop's reset of the sieve values and
// the services' texts), so one service's answers never leak into the next.
void run(void (*resetDefaults)());

// Runs one service; true when it produced its files.
bool runService(ServiceKind kind);
}  // namespace ServicesMenu
