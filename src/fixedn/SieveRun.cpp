// Placeholder until the sieve engine lands.
#include "fixedn/SieveRun.h"

#include <cstdio>

#include "files/RunState.h"

namespace SieveRun {
void start(bool) {
    std::printf("Sieving is not available yet.\n");
    runState = RunState::Interrupted;
}
void drive(bool) {}
bool sieveInParts() { return false; }
}  // namespace SieveRun
