// What the flows that set up a sieve (new, continued, the run's set-up and
// the check of an existing output file) hand back to the main loop, and what
// the main loop remembers between the runs of an auto-increment.
#pragma once

#include <cstdint>
#include <string>

namespace SieveFlow {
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
}  // namespace SieveFlow
