// Modular arithmetic kernel: products, powers of the base and of 2, halvings,
// inverses and primorial residues modulo odd moduli below 2^63, plus the
// processor set-up made before every sieve run.
//
// Every result is exact: products are formed in 128 bits and reduced either
// by Montgomery reduction (R = 2^64, no division in the powering loops) or by
// one hardware 128/64 division for the isolated products.  The forms that
// take several moduli at once (pair, six, twelve, any count) run their
// powerings in lockstep so that independent multiplications overlap; the
// batch of any count goes through a routine chosen once from CPUID (AVX-512
// IFMA with eight 52-bit lanes; AVX-512 or AVX2 with 32-bit lanes below 2^32
// and four double-precision lanes above; or portable), and every path returns
// bit-identical residues.
//
// The batched forms are pure functions of their arguments and may run on any
// thread.
//
// The kernel takes the base, the exponent and the mode word as arguments and
// reads no sieve record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/SieveMode.h"
#include "kernel/BaseBatch.h"

// CPUID leaf 1, EDX bits 15 and 26; set by ModKernel::setUp.
inline bool HasCmov = false;
inline bool HasSse2 = false;

// The product tables, filled by buildPrimorial and packFactors at the sieve
// start and read by the residue routines.
// The primorial as 48-bit limbs, least significant first.
inline std::vector<uint64_t> PrimorialLimbs;
// The same number as factors below 2^31, each a product of primes.
inline std::vector<uint32_t> PrimorialFactors;
// The factors of k (when k is given as a product) packed into products below 2^61.
inline std::vector<uint64_t> FactorProducts;
// Natural logarithm of the number held in the product tables.
inline double PrimorialLog = 0.0;

// The processor paths of the many-prime routines.
// Avx512 is the AVX-512 processor without IFMA: 32-bit lanes on AVX-512,
// the AVX2 double lanes above 2^32.
enum class KernelPath : uint8_t { Portable = 0, Avx2 = 1, Avx512 = 2, Avx512Ifma = 3 };

namespace ModKernel {

// Reads CPUID (capability flags, SIMD paths) and chooses the widest path the
// processor runs.  Cheap; called at every sieve start.
void setUp();

// a*b mod p in [0, p).  Any signed a, b (reduced first), p odd below 2^63.
uint64_t mulMod(int64_t a, int64_t b, uint64_t p);
// A*base^e mod p; 0 when p divides the base.
uint64_t mulPowBase(uint32_t base, uint32_t e, uint64_t A, uint64_t p);
// 2^-e mod p[i] for count moduli through the chosen path (the best one the
// processor runs until setUp or usePath says otherwise).  Pure.
void invPow2Many(const uint64_t* p, uint64_t* out, size_t count, uint32_t e);
// The other families through the same path (BaseBatch.h), pure as well:
// b^-1 and b^-n, b^n, N mod p for a packed product N, and x^-1 in place.
void inverseBasePowerMany(const uint64_t* p, uint64_t* r, uint64_t* binv, size_t count,
                          const BaseBatch::BaseConstants& c);
void powBaseMany(const uint64_t* p, uint64_t* y, size_t count, uint32_t base, uint32_t n);
void productModMany(const uint64_t* p, uint64_t* r, size_t count, const BaseBatch::Factors& f);
void inverseMany(const uint64_t* p, uint64_t* x, size_t count);
// N mod p, N the number in PrimorialLimbs.
uint64_t primorialMod(uint64_t p);
// The primes whose product is the primorial of n as the mode word asks (see
// the .cpp), in increasing order.
std::vector<uint32_t> primorialPrimes(uint32_t n, SieveMode mode);
// Fills PrimorialLimbs, PrimorialFactors and PrimorialLog with their product.
void buildPrimorial(uint32_t n, SieveMode mode);
// Fills FactorProducts and PrimorialLog from the factors of k.
void packFactors(const std::vector<uint64_t>& factors);

// The path of the many-modulus routines: the best one the processor runs, or one forced by
// a test or a benchmark.  usePath returns false (and changes nothing) when
// the processor lacks the instructions.
KernelPath bestPath();
bool canUsePath(KernelPath path);
bool usePath(KernelPath path);
KernelPath currentPath();
const char* pathName(KernelPath path);

}  // namespace ModKernel
