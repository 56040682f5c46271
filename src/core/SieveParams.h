// The values of the sieve being set up or run.  One instance.  Written by the
// flows of the main loop (control: a new sieve, the chain length, the range of
// an auto-increment), the file reader (files/SieveFile: a continued sieve),
// the sieve start and the driver (run: the letters, the exponent of LP and LM,
// the prime limit and its root, the parts of a new range, sievedTo at the end
// of a run) and the whole fixed-k run's hand-over between its phases
// (fixedk/WholeRun: sievedTo); everyone else only reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/SieveMode.h"

struct SieveParams {
    SieveMode mode = 0;
    int32_t typeIndex = -1;
    uint32_t base = 2;
    int32_t fixedValue = 0;       // n for fixed-n types, k for fixed-k types
    int64_t rangeMin = 0;         // range of the varying variable
    int64_t rangeMax = 0;
    int32_t chainLength = 1;
    bool kIsProduct = false;
    std::vector<uint64_t> kFactors;
    int64_t sievedTo = 1;         // every prime up to here has been applied
    int64_t pLimit = 0;           // the largest prime to sieve with
    char typeLetter = 0;
    char varLetter = 'k';
};

inline SieveParams params;
