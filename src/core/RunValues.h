// Values of the current run.  Written by the sieve start, the driver and its
// limits (run), the file reader (files/SieveFile: parityRestricted, which the
// choice of the store weighs), the pacing by the bitmap strike loops
// (fixedn/StrikeLoopsShared) and the look, and the ending latch by the strikes
// that meet an ending (files/Removal, fixedk/PrimeRoutine, fixedk/WholeRun);
// the output-file check (control) writes keptBackupOf, the sieve start
// partsFile; read by the strike routines, the strike loops and the file writer.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/RunEnding.h"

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
    // Pacing shared by the driver and the bitmap strike loops.
    uint32_t workQuantum = InitialWorkQuantum;
    uint32_t workCounter = 0;
    std::time_t quantumStart = 0;
    // An ending met inside a prime (Finished or Emptied), and the prime that
    // met it; the loop that called the strike returns it.
    RunEnding::Kind ended = RunEnding::Kind::Going;
    int64_t endedAt = 0;
    bool append = false;    // save without a header (later sub-ranges)
    std::time_t periodStart = 0;  // start of the allowed period of the Hours criterion
    // Residue routines fetch further primes only below this bound (the prime
    // limit of the run); the first prime at or above it is handed back to the
    // driver, so no prime beyond the limit is ever applied.
    int64_t fetchLimit = INT64_MAX;
    // The sieve file whose contents from before the run the output-file
    // check kept as "name~" (with TwoSaveFiles); the saves of this run leave
    // that backup as it is.  Set or cleared by the check before each run.
    std::string keptBackupOf;
    // The parts file of a new range while the sieve start uses it (set and
    // cleared there); a write given up removes it.
    std::string partsFile;
};

inline RunValues runValues;

// The ending that a strike latched, as the loop that handed it prime p
// returns it: Emptied with the prime that emptied the store, Finished with p.
inline RunEnding latchedEnding(int64_t p) {
    return {runValues.ended, runValues.ended == RunEnding::Kind::Emptied ? runValues.endedAt : p};
}
