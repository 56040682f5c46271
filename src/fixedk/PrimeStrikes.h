// What one prime does to the bitmap of a fixed-k run: the positions found by
// the search are cleared (once each), counted and logged, and the prime's
// ending follows: verification of the last removal, the progress report, the
// Remaining criterion and, when nothing is left, the emptied-store ending.
//
// In tiny mode a prime may equal one of the numbers of the sieve; every n up
// to tinyBound (the largest n whose number does not exceed the prime limit,
// one more for the rounding of its logarithm) that a prime removes is kept
// aside, and the one whose exact number is the prime itself gets its bit back.
#pragma once

#include <cstdint>

#include "core/ProgramOptions.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"

namespace FixedK {

struct PrimeStrikes {
    int64_t p = 0;
    int64_t lastRemoved = 0;  // the n removed last, 0 = none
    bool removed = false;
    // Tiny mode: the removed n up to tinyBound (at most 65 of them exist).
    bool watchTiny = false;
    int64_t tinyBound = 0;
    int tinyCount = 0;
    int64_t tiny[66];

    explicit PrimeStrikes(int64_t prime) : p(prime) {}

    // Clears the bit of position (any value; those at or past N are ignored).
    void strike(uint64_t position) {
        if (position >= store.bits || !CandidateStore::testBit(static_cast<uint32_t>(position))) return;
        CandidateStore::clearBit(static_cast<uint32_t>(position));
        --store.survivors;
        removed = true;
        lastRemoved = params.rangeMin + static_cast<int64_t>(position);
        if (options.logRemoved && p > 1000000) logRemoval(lastRemoved);
        if (watchTiny && lastRemoved <= tinyBound + 1 && tinyCount < 66) tiny[tinyCount++] = lastRemoved;
    }

    // Gives the bit back to the n whose number exactly(n) equals p.
    template <typename Exactly>
    void keepPrimeNumbers(Exactly exactly) {
        for (int i = 0; i < tinyCount; ++i) {
            if (exactly(tiny[i]) != p) continue;
            CandidateStore::setBit(static_cast<uint32_t>(tiny[i] - params.rangeMin));
            ++store.survivors;
        }
    }

    // The ending of a prime that removed something: verification of the last
    // removal, the progress report when `report` says so, the Remaining
    // criterion and the emptied-store ending.
    void finish(bool report);
    // Whether the clock has moved since the newest report.
    static bool clockMoved();

private:
    void logRemoval(int64_t n) const;
};

}  // namespace FixedK
