// The prime generator: a segmented sieve of Eratosthenes on the modulo-30
// wheel that hands out the primes in increasing order, starting just above
// any value.  Each segment of 1 MiB (31,457,280 integers) is filled from
// sixteen periodic presieve patterns (the primes 7 to 167) and struck with
// every prime whose square lies below its end: the smaller ones in unrolled
// wheel turns, the larger ones from bucket lists that hold each prime under
// the segment of its next multiple.  Primes are read out 64 bytes (1,920
// integers) at a time into a list from which next() hands them out, one
// decrement and one load.
//
// One generator per thread: every thread that calls these functions drives
// its own (its segment, sieving primes, buckets, list and chosen steps, and
// the helper generator that supplies its sieving primes, all thread_local),
// made by the thread's first init and freed when the thread ends.  The
// presieve patterns and the primes below 65,536 are the only shared data:
// built once under std::call_once by whichever thread's init comes first,
// read-only after.
//
// Every value is prime, from any start up to 2^63 and beyond (see
// PrimeSource.cpp for the stretch above 2^54).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/PrimeSourceList.h"

namespace PrimeSource {

// Makes the calling thread's generator (and, the first time in the process,
// the shared presieve patterns); idempotent, callable from any thread.
void init();
// Positions the generator so that next() returns the smallest prime above s
// (0 <= s < 2^63).
void start(int64_t s);
// The integers of a segment: the generator sieves whole segments, the n-th
// covering [n * segmentSpan(), (n + 1) * segmentSpan()).
uint64_t segmentSpan();
// The next prime (never 2).
inline uint64_t next();
// Copies up to count of the next primes, all below limit, into out and
// returns how many; the first one at or above limit stays for next().  The
// generator stands exactly as after that many next() calls.  Whole runs of a
// window go in one copy, without a call per prime.
inline size_t take(uint64_t* out, size_t count, uint64_t limit);

// The builds of the segment steps.  init chooses the best one the processor
// runs; tests and benchmarks may force another for the calling thread's
// generator (useSteps returns false and changes nothing when the processor
// lacks it).
enum class Steps : uint8_t { Portable = 0, Avx2 = 1, Avx512 = 2 };
bool useSteps(Steps steps);
Steps bestSteps();

// Sieving as a team, deep down where placing a generator puts tens of
// millions of sieving primes to work: each member thread's generator strikes
// every segment with its share of the sieving primes only (every members-th
// of those below the far ones, and a range of the far ones), into a copy of
// its own; the AND of the members' copies of a segment is the sieve of it.
// The members place together, each with its share, and never place again;
// the far primes, kept in one bitmap that the members fill together, strike
// one mask of the stretch that they share, each member its blocks of them,
// between two meetings of the team.
struct Team {
    unsigned members = 1;
    uint8_t* farMask = nullptr;                 // room for teamMaskBytes(), shared by the members
    uint8_t* farPrimes = nullptr;               // room for teamFarBytes(), the same
    void (*meet)(void* context) = nullptr;      // returns when every member has come (or throws)
    void* context = nullptr;
};
// The room of the team's far mask and bitmap of far primes (only the pages
// written in are ever touched).
uint64_t teamMaskBytes();
uint64_t teamFarBytes();
// The bytes of a segment (each stands for 30 integers, as in segmentSpan()).
uint64_t segmentBytes();
// Makes the calling thread's generator member `member` of team; its next
// teamSegment places it.
void joinTeam(const Team& team, unsigned member);
// Sieves segment g with the member's share (the first after joinTeam, then
// the one after the last) and returns its wheel bytes, valid until the next
// call.  Every member must sieve the same segments in the same order: the
// far stretches meet inside.
const uint8_t* teamSegment(uint64_t g);
// Back to a whole generator; its next start places it afresh.
void leaveTeam();


inline uint64_t next() {
    if (List::count != 0) [[likely]]
        return List::list[List::End - List::count--];
    return List::refillAndTake();
}

inline size_t take(uint64_t* out, size_t count, uint64_t limit) {
    size_t taken = 0;
    while (taken < count) {
        if (List::count == 0 && !List::refillBelow(limit)) break;
        const uint64_t* from = List::list + (List::End - List::count);
        const size_t available = count - taken < List::count ? count - taken : List::count;
        size_t n = available;
        if (from[n - 1] >= limit) [[unlikely]] {
            n = 0;
            while (from[n] < limit) ++n;  // the list is increasing
        }
        for (size_t i = 0; i < n; ++i) out[taken + i] = from[i];
        List::count -= static_cast<uint32_t>(n);
        taken += n;
        if (n < available) break;
    }
    return taken;
}

}  // namespace PrimeSource
