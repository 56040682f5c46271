// The main loop: the main menu, the new-file and continue flows, the run and
// what follows it (the next auto-increment run, the tester, or the menu again).
#pragma once

#include <cstdint>
#include <string>

#include "fixedn/SieveRun.h"

namespace MainLoop {
// Every run starts here; tests put a fake run in its place.
inline void (*startRun)(bool newFile) = &SieveRun::start;

// What a step of the set-up leads to: on towards the run, or the end of the
// sieve (the main menu again, or, unattended, the end of the main loop).
enum class Step { Go, EndSieve };

// What the main loop remembers from the first run of an auto-increment for the
// runs that follow it.
struct Memory {
    std::string baseOutputName;  // the output file as the user gave it
    int64_t savedRangeMin = 0;
    int64_t savedRangeMax = 0;
};
inline Memory memory;

void run();
void resetDefaults();
bool checkUnattended();
}  // namespace MainLoop
