// The entry points of the fixed-k engine as the fixed-n driver sees them.  The
// two engines never include each other: the fixed-k engine fills this record
// when it is installed (FixedKEngine::install, called once at start-up by the
// program and by the tests that run fixed-k sieves), and the driver calls
// through it.  An empty record means the fixed-k engine is not part of the
// program, and fixed-k sieves are refused.
#pragma once

#include <cstdint>

#include "core/Routines.h"

struct FixedKEntry {
    // The first residue routine of a fixed-k run (k.b^n+-1, b^n+-k, k# and
    // product k), given sievedTo at the start of the run; it strikes the
    // store itself.  Called by the driver after the root limit and tiny test.
    ResidueRoutine (*chooseResidue)(int64_t sievedTo) = nullptr;
    // Whether this run is handed whole to the fixed-k driver, and the driver
    // itself.
    bool (*takesWholeRun)() = nullptr;
    void (*runDriver)() = nullptr;
};

inline FixedKEntry fixedKEntry;
