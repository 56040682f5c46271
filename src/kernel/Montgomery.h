// Exact arithmetic modulo one odd 64-bit modulus p < 2^63.
//
// Montgomery form (R = 2^64) carries the powering loops: a product costs one
// 64x64->128 multiplication and two 64-bit multiplications, with no division.
// Halving commutes with the form (it is multiplication by the constant 2^-1),
// so 2^-1 in Montgomery form is simply R mod p halved, and a power of 2^-1
// needs neither R^2 mod p nor a conversion on the way in.  Isolated products
// use one hardware 128/64 division instead (cheaper than a set-up).
#pragma once

#include <cstdint>

namespace Montgomery {

using u128 = unsigned __int128;

// (a*b) mod p for a*b < p*2^64 (true whenever a < p or b < p).
inline uint64_t mulModDiv(uint64_t a, uint64_t b, uint64_t p) {
#if defined(__x86_64__)
    uint64_t hi, lo;
    __asm__("mulq %3" : "=a"(lo), "=d"(hi) : "a"(a), "rm"(b) : "cc");
    uint64_t quotient, remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(p) : "cc");
    (void)quotient;
    return remainder;
#else
    return static_cast<uint64_t>(static_cast<u128>(a) * b % p);
#endif
}

// (hi*2^64 + lo) mod p for hi < p.
inline uint64_t mod128(uint64_t hi, uint64_t lo, uint64_t p) {
#if defined(__x86_64__)
    uint64_t quotient, remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(p) : "cc");
    (void)quotient;
    return remainder;
#else
    return static_cast<uint64_t>(((static_cast<u128>(hi) << 64) | lo) % p);
#endif
}

// p^-1 mod 2^64 for odd p: (3p) xor 2 is right to 5 bits and each Newton
// step doubles the count.
inline uint64_t inverse64(uint64_t p) {
    uint64_t x = (3 * p) ^ 2;
    x *= 2 - p * x;
    x *= 2 - p * x;
    x *= 2 - p * x;
    x *= 2 - p * x;
    return x;
}

// p^-1 mod 2^32 for odd p, the same way (three steps reach 40 bits).
inline uint32_t inverse32(uint32_t p) {
    uint32_t x = (3 * p) ^ 2;
    x *= 2 - p * x;
    x *= 2 - p * x;
    x *= 2 - p * x;
    return x;
}

// x/2 mod p for x < p.
inline uint64_t halve(uint64_t x, uint64_t p) { return (x + (p & (0 - (x & 1)))) >> 1; }

// 2x mod p for x < p.
inline uint64_t twice(uint64_t x, uint64_t p) {
    uint64_t y = x << 1;  // p < 2^63 keeps it exact
    return y >= p ? y - p : y;
}

// Number of bits of e (0 for e = 0).
inline int bitLength(uint64_t e) { return e == 0 ? 0 : 64 - __builtin_clzll(e); }

// t*R^-1 mod p for t < p*R, with inv = p^-1 mod 2^64: the low halves of t
// and q*p cancel, so the difference of the high halves is the result up to
// one addition of p.
inline uint64_t reduce(u128 t, uint64_t p, uint64_t inv) {
    uint64_t q = static_cast<uint64_t>(t) * inv;
    uint64_t h = static_cast<uint64_t>(t >> 64);
    uint64_t s = static_cast<uint64_t>((static_cast<u128>(q) * p) >> 64);
    return h >= s ? h - s : h - s + p;
}

struct Modulus {
    uint64_t p = 1;
    uint64_t inv = 1;  // p^-1 mod 2^64
    uint64_t one = 0;  // R mod p: 1 in Montgomery form

    Modulus() = default;
    explicit Modulus(uint64_t modulus)
        : p(modulus), inv(inverse64(modulus)), one((0 - modulus) % modulus) {}

    uint64_t reduce(u128 t) const { return Montgomery::reduce(t, p, inv); }
    uint64_t mul(uint64_t a, uint64_t b) const { return reduce(static_cast<u128>(a) * b); }
    uint64_t square(uint64_t a) const { return reduce(static_cast<u128>(a) * a); }
    // Plain x (any value) into Montgomery form, and back.
    uint64_t to(uint64_t x) const { return mulModDiv(x % p, one, p); }
    uint64_t from(uint64_t x) const { return reduce(x); }

    // x^e for x in Montgomery form, left to right.
    uint64_t pow(uint64_t x, uint64_t e) const {
        if (e == 0) return one;
        uint64_t acc = x;
        for (int bit = bitLength(e) - 2; bit >= 0; --bit) {
            acc = square(acc);
            if ((e >> bit) & 1) acc = mul(acc, x);
        }
        return acc;
    }
    // Plain a^e mod p.
    uint64_t powPlain(uint64_t a, uint64_t e) const { return from(pow(to(a), e)); }

    // Plain 2^e mod p: start at 2 and double after the squarings.
    uint64_t pow2(uint32_t e) const {
        if (e == 0) return 1;
        uint64_t x = twice(one, p);
        for (int bit = bitLength(e) - 2; bit >= 0; --bit) {
            x = square(x);
            if ((e >> bit) & 1) x = twice(x, p);
        }
        return from(x);
    }

    // a^-1 mod p by Fermat, 0 when the check a * a^(p-2) = 1 fails (a shares
    // a factor with p, or p is a composite that fails the test to base a).
    // A non-zero result is always a true inverse.
    uint64_t inverseFermat(uint64_t a) const {
        uint64_t am = to(a);
        uint64_t w = pow(am, p - 2);
        return mul(w, am) == one ? from(w) : 0;
    }
};

// 2^-e mod p[i] for N moduli in lockstep: the N chains are independent, so
// their multiplications overlap in the processor.  With six or more bits in
// e, its leading six bits t (32 to 63) go into the start value: 2^-t in
// Montgomery form is 2^(64-t), already reduced for every p above 2^32, so
// the common case needs no division and five squarings fewer.
template <int N>
inline void invPow2Lockstep(const uint64_t* p, uint64_t* out, uint32_t e) {
    if (e == 0) {
        for (int i = 0; i < N; ++i) out[i] = 1;
        return;
    }
    uint64_t inv[N], mod[N], x[N];
    int rest = bitLength(e) - 1;  // bits after the ones the start value holds
    uint32_t lead = 0;
    if (rest >= 5) {
        rest -= 5;
        lead = e >> rest;
    }
    for (int i = 0; i < N; ++i) {
        mod[i] = p[i];
        inv[i] = inverse64(p[i]);
        if (lead != 0) {
            uint64_t start = uint64_t{1} << (64 - lead);
            x[i] = start < p[i] ? start : start % p[i];
        } else {
            x[i] = halve((0 - p[i]) % p[i], p[i]);  // R/2 mod p
        }
    }
    for (int bit = rest - 1; bit >= 0; --bit) {
        for (int i = 0; i < N; ++i) x[i] = reduce(static_cast<u128>(x[i]) * x[i], mod[i], inv[i]);
        if ((e >> bit) & 1)
            for (int i = 0; i < N; ++i) x[i] = halve(x[i], mod[i]);
    }
    for (int i = 0; i < N; ++i) out[i] = reduce(x[i], mod[i], inv[i]);
}

}  // namespace Montgomery
