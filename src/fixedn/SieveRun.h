// The sieve start and the driver of every sieve run.
#pragma once

#include <string>

#include "core/SieveMode.h"

namespace SieveRun {
void start(bool newFile);
// Runs the sieve over the primes, saving into saveName (the output file of
// the main run, the temporary file of a part of a new range).
void drive(const std::string& saveName, bool periodicSaves);
bool sieveInParts();

}  // namespace SieveRun
