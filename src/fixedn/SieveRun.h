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

// LP and LM in normal mode (with or without even k) sieve with the exponent
// e = n - 1: the sieve start lowers fixedValue by one and the main loop raises
// it again to show or advance the user's n.
inline bool lowersExponent(SieveMode mode) {
    const SieveMode word = mode & ~Mode::EvenK;
    return word == 0x1D || word == 0x2E;
}
}  // namespace SieveRun
