// Small number-theoretic helpers of the fixed-k engine: the Jacobi symbol in a
// general and a 32-bit form (the quadratic-residue tests that skip primes),
// the gcd of the stride, and an exact wrapping power for the tiny tests.
#pragma once

#include <cstdint>

// (a | n) for odd n > 0: -1, 0 or 1.
int Jacobi(int64_t a, int64_t n);
// (v | p) for a 32-bit v and an odd p > 0; p is reduced modulo |v| first.
int JacobiSmall(int32_t v, int64_t p);
// The greatest common divisor of two non-negative values (b when b divides a).
int32_t Gcd32(int32_t a, int32_t b);
// base^e * x as a plain 64-bit product, wrapping; x when e = 0.  Meaningful
// only where the caller knows the result fits.
int64_t ExactPowerTimes(uint32_t e, int64_t x, uint32_t base);
