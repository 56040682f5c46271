// The many-modulus forms of 2^-e mod p, one per processor path.  Each takes
// any odd moduli below 2^63 and returns exactly the portable results.
//
// A vector path works on groups of Group moduli: a group below 2^32 goes to
// its narrow kernel, a group below its wide limit to its wide kernel, and the
// rest (larger moduli, the tail of a batch, e = 0) to the portable 64-bit
// lockstep.  The prime generator hands out runs of similar size, so nearly
// every group of a run falls in one class.  Near 10^9 (bench/kernel
// BlockKernel, millions of residues per second): AVX2 32-bit lanes 145 against
// 76 for its double lanes, AVX-512 32-bit lanes 182, IFMA 52-bit lanes 267, so
// the IFMA path takes its 52-bit lanes below 2^32 as well.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/Montgomery.h"

namespace Pow2Batch {

using Routine = void (*)(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// A block kernel: exactly Group moduli in its range, e >= 1.
using Block = void (*)(const uint64_t* p, uint64_t* out, uint32_t e);

constexpr size_t Group = 32;
constexpr uint64_t NarrowLimit = uint64_t{1} << 32;
constexpr uint64_t DoubleLaneLimit = uint64_t{1} << 50;  // wideAvx2
constexpr uint64_t IfmaLaneLimit = uint64_t{1} << 52;    // wideAvx512Ifma

// The routines of the paths.  The portable one runs any count of any moduli,
// six, two or one at a time in lockstep.
void portable(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// 32-bit lanes on AVX2; four double-precision lanes with fused multiply-add
// for moduli below 2^50.
void avx2(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// 32-bit lanes on AVX-512; the AVX2 double lanes below 2^50.
void avx512(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// Eight 52-bit integer lanes (IFMA) below 2^52.
void avx512ifma(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);

// The block kernels.
void narrowAvx2(const uint64_t* p, uint64_t* out, uint32_t e);
void narrowAvx512(const uint64_t* p, uint64_t* out, uint32_t e);
void wideAvx2(const uint64_t* p, uint64_t* out, uint32_t e);        // below 2^50
void wideAvx512Ifma(const uint64_t* p, uint64_t* out, uint32_t e);  // below 2^52

// Splits count moduli into groups for the narrow and wide block kernels (see
// above); wideLimit bounds the wide kernel's moduli.
inline void inBlocks(const uint64_t* p, uint64_t* out, size_t count, uint32_t e, uint64_t wideLimit,
                     Block narrow, Block wide) {
    size_t i = 0;
    for (; e != 0 && count - i >= Group; i += Group) {
        uint64_t top = 0;
        for (size_t j = 0; j < Group; ++j) top = p[i + j] > top ? p[i + j] : top;
        if (top < NarrowLimit)
            narrow(p + i, out + i, e);
        else if (top < wideLimit)
            wide(p + i, out + i, e);
        else
            portable(p + i, out + i, Group, e);
    }
    portable(p + i, out + i, count - i, e);
}

// The set-up of a group on 32-bit Montgomery lanes (R = 2^32): p^-1 mod 2^32
// and the start value of each lane.  The leading bits of e go into the start
// value: 2^-t in Montgomery form is the plain power 2^(32 - t).  The longest
// prefix of e whose value t is at most 32 is taken (each folded bit saves a
// squaring); restMask is the highest bit left, 0 when none.  e >= 1.
struct NarrowLanes {
    alignas(64) uint64_t inv[Group];
    alignas(64) uint64_t x[Group];
    uint32_t restMask;

    NarrowLanes(const uint64_t* p, uint32_t e) {
        const int len = Montgomery::bitLength(e);
        int lead = 1;
        while (lead < len && (e >> (len - lead - 1)) <= 32) ++lead;
        const int rest = len - lead;
        const uint32_t t = e >> rest;
        restMask = rest == 0 ? 0u : 1u << (rest - 1);
        for (size_t i = 0; i < Group; ++i) {
            inv[i] = Montgomery::inverse32(static_cast<uint32_t>(p[i]));
            const uint64_t start = uint64_t{1} << (32 - t);
            x[i] = start < p[i] ? start : start % p[i];
        }
    }
};

}  // namespace Pow2Batch
