// The state of one run: its constants, the routines chosen for it, the pacing
// of the clock checks and the ending latch.  The sieve start (run/SieveRun)
// makes one per run and hands it by reference to the driver, the residue and
// strike routines, the strike loops, the removal step, the fixed-k routines,
// the split sweep, the progress line and the stop criteria; nothing of a run
// is left in a global for the next routine to read, so two runs never see each
// other's values.
//
// Written by the sieve start and the driver (the constants, the routines),
// the root limit and tiny test (run/RunLimits), the hand-over of the strike
// loops (fixedn/StrikeLoops: loop, handOverAt), the pacing of the bitmap loops
// (fixedn/StrikeLoopsShared) and the look (run/RunLook: workQuantum), and the
// ending latch by the strikes that meet an ending (files/Removal,
// fixedk/PrimeRoutine, fixedk/WholeRun).  The worker threads of the split
// sweep only read the constants, while the sieve thread waits for them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/RunEnding.h"

// The pacing of the clock checks: the work counted between two looks at the
// clock starts at InitialWorkQuantum and adapts, never above MaxWorkQuantum.
inline constexpr uint32_t InitialWorkQuantum = 10000000;
inline constexpr uint32_t MaxWorkQuantum = 3500000000u;

struct RunContext;

// The routines a run works through, chosen once per run so that the inner
// loops carry no tests of the sieve type, the store or the processor: the
// residue routine (where the multiples of p start), the strike routine of the
// sieve type (the classes of every form) and the strike loop of the store.
using ResidueRoutine = void (*)(RunContext& run, int64_t& p);
// binv: b^-1 mod p, read by the strike routines that step by the base (a
// general base); the others take any value.
using StrikeRoutine = void (*)(RunContext& run, int64_t& p, int64_t r, uint64_t binv);
using StrikeLoop = void (*)(RunContext& run, int64_t k0, int64_t p);

struct RunContext {
    // ---- Constants, set before the first prime.
    bool parityRestricted = false;  // only values of the parity opposite the base's
    int64_t rootLimit = 0;          // just above the square root of the largest number
    bool pLimitIsRoot = false;
    bool tinyMode = false;          // a prime may equal one of the numbers
    int64_t smallestValue = 0;
    int64_t powerValue = 0;         // b^n, tiny mode
    int64_t primorialValue = 0;     // P, tiny mode of primorial types
    int32_t tinyBound = 0;
    std::string kProductText;
    bool append = false;            // save without a header (later sub-ranges)
    std::time_t periodStart = 0;    // start of the allowed period of the Hours criterion
    // Residue routines fetch further primes only below this bound (the prime
    // limit of the run); the first prime at or above it is handed back to the
    // driver, so no prime beyond the limit is ever applied.
    int64_t fetchLimit = INT64_MAX;
    // The parts file of a new range while this run sieves into it (empty
    // otherwise): a write given up, a save's or the removal log's, removes it.
    std::string partsFile;

    // ---- Routines, chosen by the driver at the start of every run;
    // afterwards the strike loop changes only through its hand-over step
    // (fixedn/StrikeLoops: handOver), which also moves handOverAt.  (The
    // residue routine's split for worker threads, ThreadedForm, is handed by
    // the choice to the driver, which passes it on.)
    ResidueRoutine residue = nullptr;
    StrikeRoutine strike = nullptr;
    StrikeLoop loop = nullptr;
    // The first prime whose strikes go through another loop (INT64_MAX:
    // none): whoever hands primes to the strikes hands over there first.
    int64_t handOverAt = INT64_MAX;

    // ---- Pacing shared by the driver and the bitmap strike loops.
    uint32_t workQuantum = InitialWorkQuantum;
    uint32_t workCounter = 0;
    std::time_t quantumStart = 0;

    // ---- An ending met inside a prime (Finished, Emptied, PhaseDone), and the
    // prime that met it; the loop that called the strike returns it.
    RunEnding::Kind ended = RunEnding::Kind::Going;
    int64_t endedAt = 0;

    // The ending that a strike latched, as the loop that handed it prime p
    // returns it: Emptied with the prime that emptied the store, Finished with p.
    RunEnding latchedEnding(int64_t p) const {
        return {ended, ended == RunEnding::Kind::Emptied ? endedAt : p};
    }
};
