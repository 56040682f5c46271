// The lane kernels of the base-2 residue 2^-n, one per processor feature set.
// Each takes up to ResidueBlock::Width primes and writes their residues; the
// callers guarantee the modulus bound of the kernel and n >= 1 (the leading
// bits of n go into the start value).
#pragma once

#include <cstdint>

namespace ResidueLanes {
// Primes below 2^32, 32-bit Montgomery (R = 2^32).
void invPow2NarrowPortable(const uint64_t* p, uint64_t* r, int count, uint32_t n);
void invPow2NarrowAvx2(const uint64_t* p, uint64_t* r, int count, uint32_t n);
void invPow2NarrowAvx512(const uint64_t* p, uint64_t* r, int count, uint32_t n);
// Primes below 2^52, 52-bit Montgomery on the IFMA units (R = 2^52).
void invPow2WideIfma(const uint64_t* p, uint64_t* r, int count, uint32_t n);
// Any odd prime below 2^63, 64-bit Montgomery.
void invPow2WidePortable(const uint64_t* p, uint64_t* r, int count, uint32_t n);

// Start value of a lane: 2^(bits - t) reduced modulo p, the Montgomery form
// (R = 2^bits) of 2^-t.
inline uint64_t startValue(int bits, uint32_t t, uint64_t p) {
    uint64_t s = uint64_t{1} << (bits - static_cast<int>(t));
    return s < p ? s : s % p;
}
}  // namespace ResidueLanes
