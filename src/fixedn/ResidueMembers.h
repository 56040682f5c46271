// The residue routines of the fixed-n driver: for the prime the driver hands
// over, each member takes a block of the primes that follow it straight from
// the prime source (never one at or above the run's limit), computes the
// residues of the whole block as a pure function of its primes, then strikes
// prime by prime through the current strike routine.  A member holds no prime
// back between calls, so every save records only primes whose strikes are in
// the store.  A block that reaches the strike loop's hand-over point hands
// over before the prime that reaches it (StrikeLoops::reach).
#pragma once

#include <cstdint>
#include <vector>

#include "core/SieveMode.h"
#include "core/RunContext.h"
#include "kernel/ThreadedForm.h"

namespace ResidueMembers {

// The members (names of the families they serve and the range they start in).
void Base2Residue(RunContext& run, int64_t& p);              // base 2
// Base 2 with the normal strike routine of k.2^n+1, k.2^n-1 or the twins:
// the classes go straight to the strike loop, without the strike routine.
void Base2PlusResidue(RunContext& run, int64_t& p);
void Base2MinusResidue(RunContext& run, int64_t& p);
void Base2TwinResidue(RunContext& run, int64_t& p);
void Progression2Residue(RunContext& run, int64_t& p);       // b^n+2k-1, base 2
void ProgressionBaseResidue(RunContext& run, int64_t& p);    // b^n+2k-1 (-2), other bases
// Any other base; the kernel takes b^-1 from the inverse table for the
// primes it reaches (bases up to 255,255), by Fermat for the others.
void BaseResidue(RunContext& run, int64_t& p);
// Any other base with the normal strike routine of k.b^n+1, k.b^n-1 or the
// twins, straight to the strike loop; the table serves the primes it
// reaches, the Fermat route the others.
void BasePlusResidue(RunContext& run, int64_t& p);
void BaseMinusResidue(RunContext& run, int64_t& p);
void BaseTwinResidue(RunContext& run, int64_t& p);
void PrimorialResidue(RunContext& run, int64_t& p);          // k.n#+-1 and relatives
void PrimorialProgressionResidue(RunContext& run, int64_t& p);  // n#+2k-1

// The per-run set-up and the member for a fixed-n run of this mode and base,
// given the strike routine chosen for the run:
// builds the inverse table for a general base and packs the primorial
// factors.  n is the working exponent (or the primorial argument).  Sets
// threaded to the routine's split for worker threads (empty: none).
ResidueRoutine choose(SieveMode mode, uint32_t base, uint32_t n, StrikeRoutine strike,
                      ThreadedForm& threaded);

}  // namespace ResidueMembers
