// The values of the sieve being set up or run.  One instance.  Written by
// control: the main loop's reset between sieves (MainLoop), the new-sieve
// flow and its prompts (NewSieveFlow, Console, with ParameterRules::
// takeProductK for a product k; the chain length, the range of an
// auto-increment), the Fermat-divisor question (RunSetup) and the continue
// flow (ContinueFlow: the values that SieveFile::read returned, stored with
// Contents::storeInto, and the exponent of LP and LM as typed); by run: the
// sieve start (SieveRun: the letters, the exponent of LP and LM, the chain
// length of the lucky forms, the prime limit, the parts of a new range and
// the values of their file read back), the root limit (RunLimits: pLimit) and
// the driver (RunDrive: sievedTo at the end of a run); and by the whole
// fixed-k run's hand-over between its phases (fixedk/WholeRun: sievedTo).
// Everyone else only reads it.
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
