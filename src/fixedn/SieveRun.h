// The sieve start and the driver of every sieve run.
#pragma once

namespace SieveRun {
void start(bool newFile);
void drive(bool periodicSaves);
bool sieveInParts();
}  // namespace SieveRun
