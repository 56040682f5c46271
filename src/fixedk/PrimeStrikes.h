// What one prime does to the candidates of a fixed-k run: the positions found
// by the search are removed from the store (once each), counted and logged,
// and the prime's ending follows: verification of the last removal, the
// progress report, the Remaining criterion and, when nothing is left, the
// emptied-store ending.  The store may be of any kind: the run chooses how a
// value is removed once (CandidateStore::remover).
//
// In tiny mode a prime may equal one of the numbers of the sieve: an n up to
// tinyBound (the largest n whose number does not exceed the prime limit, one
// more for the rounding of its logarithm) whose exact number is the prime
// itself is no removal and stays, unlogged.
#pragma once

#include <cstdint>

#include "core/ProgramOptions.h"
#include "core/RunContext.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Removal.h"
#include "fixedk/Family.h"

namespace FixedK {

struct PrimeStrikes {
    RunContext& run;
    int64_t p = 0;
    int64_t lastRemoved = 0;  // the n removed last, 0 = none
    bool removed = false;
    CandidateStore::ValueRemover remove;
    // Tiny mode: the family whose numbers are compared with p (null: none).
    const Family* tinyFamily = nullptr;
    int64_t tinyBound = 0;

    PrimeStrikes(RunContext& context, int64_t prime, CandidateStore::ValueRemover remover)
        : run(context), p(prime), remove(remover) {}

    // Removes the n of position (any value; those at or past N are no
    // candidates).
    void strike(uint64_t position) {
        const int64_t n = params.rangeMin + static_cast<int64_t>(position);
        if (tinyFamily != nullptr && n <= tinyBound + 1 && tinyFamily->exactly(n) == p) return;
        if (!remove(n)) return;
        --store.survivors;
        removed = true;
        lastRemoved = n;
        if (options.logRemoved) LogRemoval(run, p, n);
    }

    // The ending of a prime that removed something: verification of the last
    // removal, the progress report when `report` says so, the Remaining
    // criterion and the emptied-store ending.
    void finish(bool report);
    // Whether the clock has moved since the newest report.
    static bool clockMoved();
};

}  // namespace FixedK
