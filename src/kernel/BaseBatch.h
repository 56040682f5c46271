// The many-modulus residues of every family other than the plain powers of
// 2: b^-1 and b^-n for a general base b, b^n for the progressions, N mod p
// for a product N of many factors (the primorials) and inverses of given
// residues, one processor path each, every path giving exactly the portable
// results.
//
// The algorithms are written once (BaseBatchSteps.h) over a lane arithmetic
// that each path supplies: AVX-512 IFMA holds eight 52-bit Montgomery lanes
// per register, AVX-512 and AVX2 hold eight or four exact double-precision
// lanes (fused multiply-add splits each product).  A group of Group moduli
// all below the arithmetic's limit goes to the lanes; larger moduli, the
// tail of a batch and the mixed groups go to the portable 64-bit Montgomery
// lockstep, which runs anything and is the reference.
//
// b^-1 comes either from the inverse table (one lookup and an exact division
// while p*b stays within 2^63) or from Fermat's p-2 power checked by one
// product, exactly as the single-modulus kernel finds it; 0 marks a base
// without an inverse (p divides b).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/Montgomery.h"

namespace BaseBatch {

constexpr size_t Group = 32;

// The constants of a run's base-b residues (base at least 2).  table (b entries,
// table[x] = -x^-1 mod b, 0 where x and b share a factor) serves the primes
// up to tableLimit; null: every prime takes the Fermat route.
struct BaseConstants {
    uint32_t base = 2;
    uint32_t n = 1;
    const uint32_t* table = nullptr;
    uint64_t tableLimit = 0;
};

// The factors of a product N packed three ways, for the limits of the three
// arithmetics: below 2^50 (double lanes), 2^52 (IFMA lanes) and 2^62 (the
// portable lockstep).  Made once per run by pack().
struct Factors {
    std::vector<uint64_t> below50, below52, below62;
};
Factors pack(const std::vector<uint32_t>& factors);

// binv[i] = b^-1 mod p[i] and r[i] = b^-n mod p[i]; both 0 where b has no
// inverse.
using InversePower = void (*)(const uint64_t* p, uint64_t* r, uint64_t* binv, size_t count,
                              const BaseConstants& c);
// y[i] = base^n mod p[i].
using Power = void (*)(const uint64_t* p, uint64_t* y, size_t count, uint32_t base, uint32_t n);
// r[i] = N mod p[i].
using Product = void (*)(const uint64_t* p, uint64_t* r, size_t count, const Factors& f);
// x[i] = x[i]^-1 mod p[i] in place (x[i] < p[i]); 0 where there is none.
using Inverse = void (*)(const uint64_t* p, uint64_t* x, size_t count);

struct Routines {
    InversePower inversePower;
    Power power;
    Product product;
    Inverse inverse;
};

extern const Routines portable;
extern const Routines avx2;
extern const Routines avx512;
extern const Routines avx512ifma;

// b^-1 mod p by the inverse table's closed form (p*t + 1)/b with
// t = table[p mod b]: p*t + 1 < p*b <= 2^63 keeps it exact; the division is
// a shift of the factors 2 of b and a product with the inverse of its odd
// part modulo 2^64.  p mod b takes a double-precision quotient, exact to
// within one below 2^52 (a hardware division there took a third of a block's
// time near 10^12).
struct TableRoute {
    const uint32_t* table;
    uint64_t base;
    int twos;
    uint64_t oddInverse;
    double reciprocal;

    explicit TableRoute(const BaseConstants& c)
        : table(c.table),
          base(c.base),
          twos(__builtin_ctz(c.base)),
          oddInverse(Montgomery::inverse64(c.base >> __builtin_ctz(c.base))),
          reciprocal(1.0 / c.base) {}

    uint64_t inverse(uint64_t p) const {
        uint64_t m;
        if (p < (uint64_t{1} << 52)) {
            const uint64_t q = static_cast<uint64_t>(static_cast<double>(p) * reciprocal);
            m = p - q * base;
            if (static_cast<int64_t>(m) < 0)
                m += base;
            else if (m >= base)
                m -= base;
        } else {
            m = p % base;
        }
        const uint32_t t = table[m];
        return t == 0 ? 0 : ((p * t + 1) >> twos) * oddInverse;
    }
};

}  // namespace BaseBatch
