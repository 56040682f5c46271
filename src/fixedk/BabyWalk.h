// The baby steps of the search, in two kinds of walk.  Both only collect the
// presence filter's hits (rare, about giants / 2^18 of the steps, plus the
// true matches), so that the processor-specific walks stay small, and every
// walk reports its hits in the same order (step by step, chain by chain), so
// every path strikes in the same order and writes the same files.
//
// The addition walk serves a small multiplier w (2 to 8: a small base with
// stride 1, or 2^2 and 2^3): eight chains of multiplications by w modulo p,
// each made of w - 1 modular additions.  The portable one runs the chains in
// registers, the AVX2 one in the lanes of two registers and the AVX-512 one
// in the eight lanes of one, gathering their filter words at once.
//
// The multiplication walk serves any other step S (a strided search): sixteen
// chains multiplied by S with Shoup's method, q = floor(y*S'/2^64) for the
// precomputed S' = floor(S*2^64/p), then y*S - q*p (below 2p) and one
// subtraction: exact for p < 2^63.  The AVX2 one runs the chains in four
// registers as exact doubles, plain modular products below 2^50 (the same
// numbers).  The AVX-512 IFMA ones do the same in two
// registers of eight chains, in 52-bit halves (S' shifted down by 12) for
// p < 2^50 and with a quotient from two 52-bit limbs for p < 2^62
// (ShoupLanes.h).  The values stay in Montgomery form: multiplying by the
// plain S maps the form of y to the form of y*S.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedk/GiantWalk.h"
#include "fixedk/LanePowers.h"

namespace FixedK {

inline constexpr uint64_t PresenceWordMask = 8191;  // 2^18 bits in 32-bit words: 32 KiB, within L1

struct BabyHit {
    uint32_t s;  // chain * steps + step: the baby index
    uint64_t y;  // the baby value (Montgomery form)
};

inline constexpr uint32_t LargestWalkBase = 8;
inline constexpr uint32_t AdditionChains = 8;
inline constexpr uint32_t MultiplicationChains = 16;
// The narrow lanes' bound on p: for IFMA 2p below 2^52 with room to spare,
// for AVX2's exact doubles a product of two residues a*b/p below 2^50.
inline constexpr uint64_t NarrowModulusLimit = uint64_t{1} << 50;
// The wide lanes' bound: the wide Shoup product's 4p stays below 2^64.
inline constexpr uint64_t WideModulusLimit = uint64_t{1} << 62;

// starts: the eight chains' first values; steps: the steps per chain; base:
// the multiplier of a step.  Writes the hits to hits (room for 8*steps) and
// returns how many.
using BabyWalk = size_t (*)(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                            uint32_t base, BabyHit* hits);

// starts: the sixteen chains' first values; step: S (plain, below p);
// quotient: floor(S*2^64/p).  Writes the hits to hits (room for 16*steps).
using MultiplyWalk = size_t (*)(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                                uint64_t step, uint64_t quotient, BabyHit* hits);

size_t babyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint32_t base, BabyHit* hits);
size_t babyWalkAvx2(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                    uint32_t base, BabyHit* hits);
size_t babyWalkAvx512(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                      uint32_t base, BabyHit* hits);
size_t multiplyWalkPortable(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                            uint64_t step, uint64_t quotient, BabyHit* hits);
// Any modulus: at or above NarrowModulusLimit it walks portably.
size_t multiplyWalkAvx2(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                        uint64_t step, uint64_t quotient, BabyHit* hits);
size_t multiplyWalkAvx512Ifma(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                              uint64_t step, uint64_t quotient, BabyHit* hits);
// Any modulus: at or above WideModulusLimit it walks portably.
size_t multiplyWalkAvx512IfmaWide(const uint32_t* presence, const uint64_t* starts, uint32_t steps, uint64_t p,
                                  uint64_t step, uint64_t quotient, BabyHit* hits);

// floor(step*2^64/p) for step < p.
uint64_t shoupQuotient(uint64_t step, uint64_t p);

enum class WalkPath : uint8_t { Best = 0, Portable = 1, Avx512 = 2, Avx512Ifma = 3, Avx2 = 4 };
// The walks the searches use: the best ones the processor runs, unless a test
// or a benchmark forces a path.  false (and no change) when the processor
// lacks it.  Avx2 walks the additions in lanes for any modulus, and the
// multiplications, the giant steps and the plans' powers in lanes for moduli
// below NarrowModulusLimit (portably above).  Avx512 walks the additions in
// its wider lanes and takes the rest from Avx2 (every processor with AVX-512
// has AVX2 and fused multiply-add); Avx512Ifma walks both and the giant
// steps in lanes and takes the plans' powers in lanes too, for moduli below
// WideModulusLimit.
bool useWalkPath(WalkPath path);

// The walks of a run, chosen once when its search is prepared: the
// multiplication walk for p below NarrowModulusLimit and the one above, the
// giant walk and the scan of its values; and with them the lane powers of
// the plans, for p below NarrowModulusLimit and above (the wide ones take any
// modulus, and walk portably from WideModulusLimit on).
struct Walks {
    BabyWalk addition = babyWalkPortable;
    MultiplyWalk multiplication = multiplyWalkPortable;
    MultiplyWalk wideMultiplication = multiplyWalkPortable;
    GiantWalk giants = giantWalkPortable;
    GiantRows giantRows = giantRowsPortable;
    GiantScan scan = giantScanPortable;
    LanePowers powers = lanePowersPortable;
    LanePowers widePowers = lanePowersPortable;

    // The multiplication walk for modulus p.
    MultiplyWalk multiplicationFor(uint64_t p) const {
        return p < NarrowModulusLimit ? multiplication : wideMultiplication;
    }
};
Walks chosenWalks();

}  // namespace FixedK
