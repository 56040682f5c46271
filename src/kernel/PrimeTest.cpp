// Both tests run in Montgomery form (R = 2^64), so a product costs three
// multiplications and no division.  Sums, differences and halvings are
// written so that they stay exact for moduli up to 2^64 (the generator hands
// out values a little past 2^63).
#include "kernel/PrimeTest.h"

#include <array>
#include <cmath>

#include "kernel/Montgomery.h"

namespace PrimeTest {

namespace {

using Montgomery::u128;

struct Ring {
    uint64_t n;
    uint64_t inv;  // n^-1 mod 2^64
    uint64_t one;  // R mod n

    explicit Ring(uint64_t modulus)
        : n(modulus), inv(Montgomery::inverse64(modulus)), one((0 - modulus) % modulus) {}

    uint64_t mul(uint64_t a, uint64_t b) const { return Montgomery::reduce(static_cast<u128>(a) * b, n, inv); }
    uint64_t add(uint64_t a, uint64_t b) const {
        const uint64_t s = a + b;
        return s < a || s >= n ? s - n : s;
    }
    uint64_t sub(uint64_t a, uint64_t b) const { return a >= b ? a - b : a - b + n; }
    // x/2: (x + n)/2 for odd x, without the carry out of x + n.
    uint64_t half(uint64_t x) const { return (x >> 1) + ((x & 1) ? (n >> 1) + 1 : 0); }
    // A small signed value into Montgomery form, by doublings and additions
    // of R mod n (no division).
    uint64_t from(int64_t v) const {
        uint64_t a = 0;
        const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
        for (int bit = Montgomery::bitLength(magnitude) - 1; bit >= 0; --bit) {
            a = add(a, a);
            if ((magnitude >> bit) & 1) a = add(a, one);
        }
        return v < 0 ? sub(0, a) : a;
    }
};

// n - 1 = d * 2^s with d odd; 2^d by squarings and doublings, then up to s - 1
// squarings looking for -1.
bool strongBase2(const Ring& r) {
    const uint64_t minusOne = r.n - r.one;
    uint64_t d = r.n - 1;
    const int s = __builtin_ctzll(d);
    d >>= s;
    uint64_t x = r.one;
    for (int bit = 63 - __builtin_clzll(d); bit >= 0; --bit) {
        x = r.mul(x, x);
        if ((d >> bit) & 1) x = r.add(x, x);
    }
    if (x == r.one || x == minusOne) return true;
    for (int i = 1; i < s; ++i) {
        x = r.mul(x, x);
        if (x == minusOne) return true;
        if (x == r.one) return false;
    }
    return false;
}

// The Jacobi symbol (a/n) for odd n and a > 0 (a below n saves a division).
int jacobi(uint64_t a, uint64_t n) {
    int result = 1;
    if (a >= n) a %= n;
    while (a != 0) {
        const int twos = __builtin_ctzll(a);
        a >>= twos;
        if ((twos & 1) && (n % 8 == 3 || n % 8 == 5)) result = -result;
        if (a % 4 == 3 && n % 4 == 3) result = -result;
        const uint64_t t = n % a;
        n = a;
        a = t;
    }
    return n == 1 ? result : 0;
}

bool isSquare(uint64_t n) {
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && (root > UINT32_MAX || root * root > n)) --root;
    while (root < UINT32_MAX && (root + 1) * (root + 1) <= n) ++root;
    return root * root == n;
}

// Selfridge's choice: the first D of 5, -7, 9, -11, ... with (D/n) = -1,
// P = 1, Q = (1 - D)/4; n + 1 = d * 2^s, and n passes when U_d = 0 or
// V_(d 2^r) = 0 for some r < s.  n is odd, not a square, above 64.
bool strongLucas(const Ring& r) {
    // (-1/n) = 1 for n = 1 mod 4, -1 for n = 3 mod 4.
    const int minusOne = r.n % 4 == 1 ? 1 : -1;
    int64_t D = 5;
    for (;;) {
        const uint64_t magnitude = static_cast<uint64_t>(D < 0 ? -D : D);
        const int j = jacobi(magnitude, r.n) * (D < 0 ? minusOne : 1);
        if (j == -1) break;
        if (j == 0 && magnitude != r.n) return false;
        D = D > 0 ? -(D + 2) : -D + 2;
    }
    const uint64_t dm = r.from(D), q = r.from((1 - D) / 4);
    // n + 1 may be 2^64 only for n = 2^64 - 1, which is divisible by 3.
    uint64_t d = r.n + 1;
    const int s = __builtin_ctzll(d);
    d >>= s;
    uint64_t u = r.one, v = r.one, qk = q;  // U_1, V_1 (P = 1), Q^1
    for (int bit = 62 - __builtin_clzll(d); bit >= 0; --bit) {
        u = r.mul(u, v);
        v = r.sub(r.mul(v, v), r.add(qk, qk));
        qk = r.mul(qk, qk);
        if ((d >> bit) & 1) {
            const uint64_t nextU = r.half(r.add(u, v));
            v = r.half(r.add(r.mul(dm, u), v));
            u = nextU;
            qk = r.mul(qk, q);
        }
    }
    if (u == 0 || v == 0) return true;
    for (int i = 1; i < s; ++i) {
        v = r.sub(r.mul(v, v), r.add(qk, qk));
        if (v == 0) return true;
        qk = r.mul(qk, qk);
    }
    return false;
}

}  // namespace

// The odd primes below 64 with their inverses modulo 2^64: p divides n exactly
// when n * p^-1 mod 2^64 is at most (2^64 - 1) / p, a multiplication instead
// of a division.
struct SmallDivisor {
    uint64_t p, inverse, limit;
};
constexpr std::array<SmallDivisor, 17> makeSmallDivisors() {
    constexpr uint64_t primes[17] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61};
    std::array<SmallDivisor, 17> divisors{};
    for (int i = 0; i < 17; ++i) {
        uint64_t inverse = primes[i];  // right to 3 bits; each step doubles them
        for (int step = 0; step < 5; ++step) inverse *= 2 - primes[i] * inverse;
        divisors[i] = {primes[i], inverse, UINT64_MAX / primes[i]};
    }
    return divisors;
}
constexpr std::array<SmallDivisor, 17> SmallDivisors = makeSmallDivisors();

bool isPrime(uint64_t n) {
    if (n < 64) {
        if (n == 2) return true;
        for (const SmallDivisor& d : SmallDivisors)
            if (n == d.p) return true;
        return false;
    }
    if ((n & 1) == 0) return false;
    for (const SmallDivisor& d : SmallDivisors)
        if (n * d.inverse <= d.limit) return false;
    const Ring r(n);
    return strongBase2(r) && !isSquare(n) && strongLucas(r);
}

}  // namespace PrimeTest
