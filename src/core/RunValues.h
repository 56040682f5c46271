// Values of the current run, set by the sieve start and the driver (the
// pacing also by the strike loops, which keep it) and read by the strike
// routines, the strike loops and the file writer; the main loop reads and
// clears startRefused, the output-file check writes keptBackupOf.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The pacing of the clock checks: the work counted between two looks at the
// clock starts at InitialWorkQuantum and adapts, never above MaxWorkQuantum.
inline constexpr uint32_t InitialWorkQuantum = 10000000;
inline constexpr uint32_t MaxWorkQuantum = 3500000000u;

struct RunValues {
    bool parityRestricted = false;  // only values of the parity opposite the base's
    int64_t rootLimit = 0;          // just above the square root of the largest number
    bool pLimitIsRoot = false;
    bool tinyMode = false;          // a prime may equal one of the numbers
    int64_t smallestValue = 0;
    int64_t powerValue = 0;         // b^n, tiny mode
    int64_t primorialValue = 0;     // P, tiny mode of primorial types
    int32_t tinyBound = 0;
    std::string kProductText;
    uint32_t reportMask = 1u << 24;
    // Pacing shared by the driver and the bitmap strike loops.
    uint32_t workQuantum = InitialWorkQuantum;
    uint32_t workCounter = 0;
    std::time_t quantumStart = 0;
    bool finished = false;  // last candidate of a sub-range removed
    bool append = false;    // save without a header (later sub-ranges)
    std::time_t periodStart = 0;  // start of the allowed period of the Hours criterion
    // Residue routines fetch further primes only below this bound (the prime
    // limit of the run); the first prime at or above it is handed back to the
    // driver, so no prime beyond the limit is ever applied.
    int64_t fetchLimit = INT64_MAX;
    // The sieve start ended without a run and without an output file: the
    // family or the store was refused, or a new range split into parts was
    // stopped before every part was sieved.  The main loop clears it.
    bool startRefused = false;
    // The sieve file whose contents from before the run the output-file
    // check kept as "name~" (with TwoSaveFiles); the saves of this run leave
    // that backup as it is.  Set or cleared by the check before each run.
    std::string keptBackupOf;
    // The parts file of a new range while the sieve start uses it (set and
    // cleared there); a write given up removes it.
    std::string partsFile;
};

inline RunValues runValues;
