// The Jacobi symbol by the binary reciprocity algorithm: factors of 2 come
// out through the table of (2 | n) for n mod 8, and swapping the arguments
// changes the sign when both are 3 mod 4.
#include "fixedk/NumberTheory.h"

namespace {
// (2 | n) for n mod 8 (only odd entries are used).
constexpr int TwoSymbol[8] = {0, 1, 0, -1, 0, -1, 0, 1};

// (a | n) for 0 <= a and odd n > 0, as unsigned values.
int jacobiUnsigned(uint64_t a, uint64_t n, int t) {
    if (a >= n) a %= n;
    while (a != 0) {
        const int twos = __builtin_ctzll(a);
        a >>= twos;
        if (twos & 1) t *= TwoSymbol[n & 7];
        if ((a & 3) == 3 && (n & 3) == 3) t = -t;
        const uint64_t r = n % a;
        n = a;
        a = r;
    }
    return n == 1 ? t : 0;
}
}  // namespace

int Jacobi(int64_t a, int64_t n) {
    int t = 1;
    uint64_t magnitude = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    // (-1 | n) = -1 exactly when n is 3 mod 4.
    if (a < 0 && (n & 3) == 3) t = -t;
    return jacobiUnsigned(magnitude, static_cast<uint64_t>(n), t);
}

int JacobiSmall(int32_t v, int64_t p) {
    if (v == 0) return p == 1 ? 1 : 0;
    int t = 1;
    int64_t odd = v;
    const int twos = __builtin_ctzll(static_cast<uint64_t>(odd < 0 ? -odd : odd));
    odd >>= twos;  // exact: the low bits are zero
    if (twos & 1) t *= TwoSymbol[p & 7];
    // Reciprocity with the signed odd part: (odd | p) = (p | |odd|) up to sign.
    if ((odd & 3) == 3 && (p & 3) == 3) t = -t;
    const uint64_t a = static_cast<uint64_t>(odd < 0 ? -odd : odd);
    if (a == 1) return t;
    return jacobiUnsigned(static_cast<uint64_t>(p) % a, a, t);
}

int32_t Gcd32(int32_t a, int32_t b) {
    while (b != 0) {
        const int32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int64_t ExactPowerTimes(uint32_t e, int64_t x, uint32_t base) {
    uint64_t result = static_cast<uint64_t>(x), b = base;
    while (e != 0) {
        if (e & 1) result *= b;
        b *= b;
        e >>= 1;
    }
    return static_cast<int64_t>(result);
}
