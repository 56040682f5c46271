// The fixed-k engine's side of a whole run of k*2^n+1 or k*2^n-1 (k fixed,
// base 2, k neither a product nor k#): the run layer drives the primes, this
// searches and strikes them.  Primes for which the parity of the surviving n
// demands a quadratic residue that -+k (or -+2k) is not are skipped by the
// search's plan.
//
// A run in two phases: the first one, from sievedTo up to the prime 701, ends
// with sievedTo = 702 (the PhaseDone ending, latched by the strike of 701),
// and the second one starts with the stride of the survivors that the small
// primes have thinned out.  A run that starts above 701 has the second only.
#pragma once

#include <cstdint>

#include "core/RunContext.h"
#include "core/RunEnding.h"
#include "kernel/PrimeWindows.h"

namespace FixedK::WholeRun {

// Whether the run in params is one this search takes whole (its mode and
// base); the run layer also keeps tiny runs and the parts of a new range.
bool takes();

// The set-up of a phase: the stride of the survivors and the search's tables.
// Going when the phase can run (sievedTo is then at least 2); otherwise, after
// the message, the run is stopped like a break and the ending saves the file
// as it stands (Finished).
RunEnding prepare();

// Whether the phase about to run is the first one.
bool firstPhase();

// The first phase, one prime at a time: searches p and strikes what it
// finds (reporting when reportDue says so, which it then clears); the prime
// that ends the phase latches PhaseDone in the run.
void strikeFirstPhase(RunContext& run, int64_t p, bool& reportDue);

// The second phase, with the plans made a batch of primes at a time: the next
// prime of the batch (a new batch is planned when one is used up), then its
// strikes.
int64_t nextPlanned();
void strikePlanned(RunContext& run, int64_t p, bool& reportDue);

// The second phase on worker threads: the search the workers copy (publish,
// before they start), their work and window length, and the strikes of what
// they found, on the sieve thread in increasing order of p.
void publishForWorkers();
extern const PrimeWindows::Work work;
uint64_t windowLength(uint64_t lo);
void strikeEvent(RunContext& run, const PrimeWindows::Event& e, const PrimeWindows::Window& w, bool& reportDue);

}  // namespace FixedK::WholeRun
