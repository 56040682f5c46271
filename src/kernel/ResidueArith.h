// Exact scalar arithmetic modulo one odd 64-bit modulus, for the residue
// routines: Montgomery products (R = 2^64, one 64x64->128 product and two
// 64-bit products per reduction, no division) and a few plain 128-bit helpers
// for set-up.  Everything here is a pure function
// of its arguments, so residues of different primes can be computed anywhere,
// in any order, on any thread.
#pragma once

#include <cstdint>

namespace ResidueArith {

using u128 = unsigned __int128;

// m^-1 mod 2^64 for odd m: (3m) xor 2 is right to 5 bits, each Newton step
// doubles the number of right bits.
inline uint64_t inverse2_64(uint64_t m) {
    uint64_t x = (3 * m) ^ 2;
    x *= 2 - m * x;
    x *= 2 - m * x;
    x *= 2 - m * x;
    x *= 2 - m * x;
    return x;
}

inline uint32_t inverse2_32(uint32_t m) {
    uint32_t x = (3 * m) ^ 2;
    x *= 2 - m * x;
    x *= 2 - m * x;
    x *= 2 - m * x;
    return x;
}

inline uint64_t mulModPlain(uint64_t a, uint64_t b, uint64_t m) {
    return static_cast<uint64_t>(static_cast<u128>(a) * b % m);
}

// Halving modulo an odd m of a value below m.
inline uint64_t halve(uint64_t x, uint64_t m) { return (x + ((x & 1) ? m : 0)) >> 1; }

// Number of bits of n (0 for n = 0).
inline int bitLength(uint64_t n) { return n == 0 ? 0 : 64 - __builtin_clzll(n); }

// Montgomery arithmetic for one odd modulus m < 2^63.  Values in Montgomery
// form are x*2^64 mod m, kept in [0, m).
struct Mont {
    uint64_t m = 1;
    uint64_t inv = 1;  // m^-1 mod 2^64
    uint64_t one = 0;  // 2^64 mod m, the form of 1

    Mont() = default;
    explicit Mont(uint64_t modulus)
        : m(modulus), inv(inverse2_64(modulus)), one((0 - modulus) % modulus) {}

    // t*2^-64 mod m for t < m*2^64: the subtractive reduction, whose low
    // halves cancel exactly, so the difference of the high halves is the
    // result up to one addition of m.
    uint64_t reduce(u128 t) const {
        uint64_t q = static_cast<uint64_t>(t) * inv;
        uint64_t h = static_cast<uint64_t>(t >> 64);
        uint64_t s = static_cast<uint64_t>((static_cast<u128>(q) * m) >> 64);
        return h >= s ? h - s : h - s + m;
    }
    uint64_t mul(uint64_t a, uint64_t b) const { return reduce(static_cast<u128>(a) * b); }
    uint64_t to(uint64_t x) const { return mulModPlain(x % m, one, m); }
    uint64_t from(uint64_t x) const { return reduce(x); }

    // x^e in Montgomery form (x in Montgomery form).
    uint64_t pow(uint64_t x, uint64_t e) const {
        uint64_t acc = one;
        while (e != 0) {
            if (e & 1) acc = mul(acc, x);
            e >>= 1;
            if (e != 0) x = mul(x, x);
        }
        return acc;
    }
    // Plain a^e mod m for a plain a.
    uint64_t powPlain(uint64_t a, uint64_t e) const { return from(pow(to(a), e)); }
    // a^-1 mod m by Fermat, 0 when the check a*a^-1 = 1 fails (a shares a
    // factor with m, or m is a composite that fails the test to base a).
    uint64_t inverseFermat(uint64_t a) const {
        uint64_t am = to(a);
        if (am == 0) return 0;
        uint64_t w = pow(am, m - 2);
        return mul(w, am) == one ? from(w) : 0;
    }
};

// The leading bits of n that the Montgomery powers apply in their start value
// (2^-t in the form of R = 2^bits is the plain power 2^(bits - t)), and the
// mask of the bits that remain.  The longest prefix of n whose value t is at
// most maxStart is taken: every bit folded in saves one squaring.  n >= 1.
struct ExponentSplit {
    uint32_t start;      // value of the leading bits
    uint32_t restMask;   // highest remaining bit, 0 when none
};
inline ExponentSplit splitExponent(uint32_t n, uint32_t maxStart) {
    const int len = bitLength(n);
    int lead = 1;
    while (lead < len && (n >> (len - lead - 1)) <= maxStart) ++lead;
    const int rest = len - lead;
    return {n >> rest, rest == 0 ? 0u : 1u << (rest - 1)};
}

}  // namespace ResidueArith
