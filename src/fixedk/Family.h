// The numbers of a fixed-k run as the search sees them: n runs over
// [nmin, nmax] and p divides the number exactly when c*b^n = t (mod p), with
// c = K and t = -+1 for k*b^n+-1 (K the k part: k, k# or the product of the
// factors of k) and c = 1, t = -+k for b^n+-k.  Built once per run from the
// sieve's parameters; per prime it gives the search plan, or says that the
// prime cannot divide any number (a prime of k or b, a quadratic non-residue
// where the parity of the surviving n demands a residue, or no solution in
// the power-residue class of the exponent among the survivors' stride, or
// none of the classes that the survivors hold in it).
#pragma once

#include <cstdint>
#include <vector>

#include "fixedk/LanePowers.h"
#include "fixedk/BabyGiantSearch.h"
#include "fixedk/Stride.h"

namespace FixedK {

// One prime's plan between its stages: after planStart the long chains
// (b^h, c^h and t^h when t is not +-1), after planPieces the chains of the
// class's pieces (u, x and w by each cofactor), after planMiddle the short
// ones (b^(nmin + offset), b^g, b^spacing, b^-spacing).  A batch of primes runs
// each stage's chains together (PlanBatch.h).
struct PlanSteps {
    uint64_t bM = 0, inverseM = 0, cM = 0, tM = 0;
    uint32_t d = 1;
    uint64_t h = 0;
    PowerChains longChains, shortChains;
    ClassPieces pieces;
    PowerChains pieceChains[MostPieces];
};

struct Family {
    uint32_t base = 2;
    bool powerPlusK = false;  // b^n +- k
    bool plus = true;         // the + sign
    int64_t k = 1;            // fixedValue (the argument of k# for PrimoProth)
    bool kIsProduct = false;
    bool kIsPrimorial = false;
    int64_t nmin = 0;
    uint32_t N = 0;
    // The largest prime piece of the exponent's class (largestPieceFor(N)).
    uint32_t largestPiece = LargestPiecePrime;
    // The quadratic-residue test of base 2 (k*2^n+-1 forms): skip p unless
    // (s*K | p) = 1; s = 0 means both parities remain: (t*K | p) = 1 or
    // (t'*K | p) = 1 with t = -+2, t' = -+1.  Without it (other bases, b^n+-k,
    // the short ranges) the same argument runs on the parities of the
    // stride's class: (t*c | p) = 1 for even n, (t*c*b | p) = 1 for odd n.
    bool residueTest = false;
    int32_t s = 0;
    // b^-1 mod p of a general base comes from the inverse table when it was
    // built (p*t + 1 = b*b^-1), else from a Fermat power.
    const std::vector<uint32_t>* inverses = nullptr;

    // The family of the run in params (mode, base, k, range).
    static Family ofRun();

    // K mod p, for any odd modulus below 2^63.
    uint64_t kResidue(uint64_t p) const;
    // The plan of prime p: the survivors' stride joined with the exponent's
    // power-residue class, and the search sized for it by the step costs;
    // false when p is skipped.
    bool plan(uint64_t p, const Stride& stride, const StepCosts& costs, SearchPlan& out) const;
    // The stages of plan: the filters, the modulus and the long chains
    // (false when p is skipped); the pieces' chains from the long powers; the
    // class and the shape from the pieces' powers, and the short chains
    // (false when p is skipped); the plan's values from the short powers.
    bool planStart(uint64_t p, const Stride& stride, SearchPlan& out, PlanSteps& steps) const;
    static void planPieces(const Montgomery::Modulus& mod, PlanSteps& steps);
    bool planMiddle(const Stride& stride, const StepCosts& costs, SearchPlan& out, PlanSteps& steps) const;
    static void planEnd(const PlanSteps& steps, SearchPlan& out);
    // The multiplier of the addition walk for stride g (b^g when it is at
    // most LargestWalkBase), else 0.
    uint32_t walkBaseOf(uint32_t g) const;
    // The held classes that a prime of class offset (mod g) searches (q = 0:
    // the whole class), by their cost against the whole class's.
    HeldClasses heldClassesOf(const SurvivorClasses& classes, const StepCosts& costs, uint32_t offset,
                              uint32_t g) const;
    // planMiddle's shape and short chains for a search over held classes;
    // false when the table has no room for it.
    bool planHeld(const SurvivorClasses& classes, const StepCosts& costs, const HeldClasses& held, SearchPlan& out,
                  PlanSteps& steps) const;
    // Whether p divides the number of n = 0 (k +- 1, or 1 +- k).
    bool dividesAtZero(uint64_t p) const;
    // The exact number of n, wrapping (tiny mode: only where it fits), made
    // positive for b^n - k.
    int64_t exactly(int64_t n) const;
};

}  // namespace FixedK
