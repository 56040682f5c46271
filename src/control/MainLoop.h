// The main loop: the main menu, the new-file and continue flows, the run and
// what follows it (the next auto-increment run, the tester, or the menu again).
#pragma once

#include <cstdint>
#include <string>

#include "run/SieveRun.h"

namespace MainLoop {
// Every run starts here; tests put a fake run in its place.
inline RunEnding (*startRun)(bool newFile) = &SieveRun::start;

// What a step of the set-up leads to: on towards the run, or the end of the
// sieve (the main menu again, or, unattended, the end of the main loop).
// Refused is an end because a value or a file was refused: unattended, the
// program then ends with status 1 so that scripts see the failure.
enum class Step { Go, EndSieve, Refused };

// What the main loop remembers from the first run of an auto-increment for the
// runs that follow it.
struct Memory {
    std::string baseOutputName;  // the output file as the user gave it
    int64_t savedRangeMin = 0;
    int64_t savedRangeMax = 0;
};
inline Memory memory;

// The exit status of the program: 1 when an unattended sieve was refused.
int run();
void resetDefaults();
bool checkUnattended();
}  // namespace MainLoop
