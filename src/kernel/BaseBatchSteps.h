// The algorithms of the many-modulus residues, written once over a lane
// arithmetic A and compiled into each processor path's file with that file's
// instructions.  A block is A::Registers registers of A::Lanes moduli worked
// in lockstep, so that the latency of one register's products hides behind
// the others'.
//
// A lane arithmetic provides (V a register of residues in its own form,
// Mod the constants of a register's moduli):
//   Lanes, Registers        lanes per register, registers per block
//   Limit                   the moduli it takes are below Limit
//   Montgomery              true when its form is x*R (then formOfR gives
//                           the form of R, i.e. R^2 mod p)
//   modulus(p, forms)       Mod of Lanes moduli (forms false: only the table
//                           route's tableInverse and store will follow)
//   load(x, m), store(out, v, m)   plain residues into and out of the form
//   one(m), constant(c, m)  the forms of 1 and of c mod p (c < 2^32)
//   mul, square             products in the form
//   select(m, bit, v0..v3)  per lane, v_d for the 2-bit digit d of p-2 at bit
//   keepIfEqual(v, a, b)    v in the lanes where a == b, 0 elsewhere
//   factor(f), factorsOf(F) a product's factor as a register, and the
//                           packing of the factors that suits the lanes;
//                           mul(x, factor(f)) multiplies the value by f
//                           (times R^-1 in Montgomery form).
// and may provide
//   tableInverse(route, m)  the form of b^-1 by the table route, in the
//                           lanes (otherwise it is found prime by prime).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/BaseBatch.h"
#include "kernel/Montgomery.h"

namespace BaseBatch {

template <class A>
struct Steps {
    using V = typename A::V;
    using Mod = typename A::Mod;
    static constexpr int R = A::Registers;
    static constexpr size_t Width = static_cast<size_t>(A::Lanes) * R;
    static_assert(Group % Width == 0, "a group is whole blocks");

    // Written here rather than taken from <algorithm>, so that no function
    // compiled with a path's instructions is shared with the other paths.
    static uint64_t largest(const uint64_t* p, size_t count) {
        uint64_t top = 0;
        for (size_t i = 0; i < count; ++i) top = p[i] > top ? p[i] : top;
        return top;
    }
    static uint64_t smallest(const uint64_t* p, size_t count) {
        uint64_t low = ~uint64_t{0};
        for (size_t i = 0; i < count; ++i) low = p[i] < low ? p[i] : low;
        return low;
    }

    static void moduli(const uint64_t* p, Mod (&m)[R], bool forms = true) {
        for (int j = 0; j < R; ++j) m[j] = A::modulus(p + A::Lanes * j, forms);
    }

    // x^e for e >= 1, left to right.
    static void raise(V (&x)[R], const Mod (&m)[R], uint64_t e) {
        V base[R];
        for (int j = 0; j < R; ++j) base[j] = x[j];
        for (int bit = Montgomery::bitLength(e) - 2; bit >= 0; --bit) {
            for (int j = 0; j < R; ++j) x[j] = A::square(x[j], m[j]);
            if ((e >> bit) & 1)
                for (int j = 0; j < R; ++j) x[j] = A::mul(x[j], base[j], m[j]);
        }
    }

    // x^(p-2) per lane, two bits of the exponent a step; lanes whose x has no
    // inverse (the check x * x^(p-2) = 1 fails) give 0.
    static void invert(V (&x)[R], const Mod (&m)[R], const uint64_t* p) {
        const uint64_t top = largest(p, Width);
        int bits = Montgomery::bitLength(top - 2);
        bits += bits & 1;
        V one[R], x2[R], x3[R], acc[R];
        for (int j = 0; j < R; ++j) {
            one[j] = A::one(m[j]);
            x2[j] = A::square(x[j], m[j]);
            x3[j] = A::mul(x2[j], x[j], m[j]);
            acc[j] = one[j];
        }
        for (int bit = bits - 2; bit >= 0; bit -= 2) {
            for (int j = 0; j < R; ++j) acc[j] = A::square(A::square(acc[j], m[j]), m[j]);
            for (int j = 0; j < R; ++j)
                acc[j] = A::mul(acc[j], A::select(m[j], bit, one[j], x[j], x2[j], x3[j]), m[j]);
        }
        for (int j = 0; j < R; ++j) x[j] = A::keepIfEqual(acc[j], A::mul(acc[j], x[j], m[j]), one[j]);
    }

    static void inversePowerBlock(const uint64_t* p, uint64_t* r, uint64_t* binv, const BaseConstants& c,
                                  const TableRoute* route) {
        constexpr bool laneTable = requires(const Mod& m) { A::tableInverse(*route, m); };
        Mod m[R];
        moduli(p, m, !(laneTable && route != nullptr));
        V x[R];
        if (route != nullptr) {
            if constexpr (laneTable) {
                for (int j = 0; j < R; ++j) x[j] = A::tableInverse(*route, m[j]);
            } else {
                alignas(64) uint64_t plain[Width];
                for (size_t i = 0; i < Width; ++i) plain[i] = route->inverse(p[i]);
                for (int j = 0; j < R; ++j) x[j] = A::load(plain + A::Lanes * j, m[j]);
            }
        } else {
            for (int j = 0; j < R; ++j) x[j] = A::constant(c.base, m[j]);
            invert(x, m, p);
        }
        for (int j = 0; j < R; ++j) A::store(binv + A::Lanes * j, x[j], m[j]);
        raise(x, m, c.n);
        for (int j = 0; j < R; ++j) A::store(r + A::Lanes * j, x[j], m[j]);
    }

    static void powerBlock(const uint64_t* p, uint64_t* y, uint32_t base, uint32_t n) {
        Mod m[R];
        moduli(p, m);
        V x[R];
        for (int j = 0; j < R; ++j) x[j] = A::constant(base, m[j]);
        raise(x, m, n);
        for (int j = 0; j < R; ++j) A::store(y + A::Lanes * j, x[j], m[j]);
    }

    static void productBlock(const uint64_t* p, uint64_t* out, const Factors& f) {
        Mod m[R];
        moduli(p, m);
        V x[R];
        for (int j = 0; j < R; ++j) x[j] = A::one(m[j]);
        for (uint64_t factor : A::factorsOf(f)) {
            const V v = A::factor(factor);
            for (int j = 0; j < R; ++j) x[j] = A::mul(x[j], v, m[j]);
        }
        if constexpr (A::Montgomery) {
            // Each step brought a factor R^-1: multiply by R^steps.
            const uint64_t steps = A::factorsOf(f).size();
            if (steps != 0) {
                V scale[R];
                for (int j = 0; j < R; ++j) scale[j] = A::formOfR(m[j]);
                raise(scale, m, steps);
                for (int j = 0; j < R; ++j) x[j] = A::mul(x[j], scale[j], m[j]);
            }
        }
        for (int j = 0; j < R; ++j) A::store(out + A::Lanes * j, x[j], m[j]);
    }

    static void inverseBlock(const uint64_t* p, uint64_t* x) {
        Mod m[R];
        moduli(p, m);
        V v[R];
        for (int j = 0; j < R; ++j) v[j] = A::load(x + A::Lanes * j, m[j]);
        invert(v, m, p);
        for (int j = 0; j < R; ++j) A::store(x + A::Lanes * j, v[j], m[j]);
    }

    // The groups of a batch whose moduli are all below the lanes' limit go
    // to run(at, low, top) with their smallest and largest modulus; the rest
    // (and the tail) through rest(at, count).
    template <typename Run, typename Rest>
    static void inGroups(const uint64_t* p, size_t count, Run run, Rest rest) {
        size_t i = 0;
        for (; count - i >= Group; i += Group) {
            const uint64_t top = largest(p + i, Group);
            if (top < A::Limit)
                run(i, smallest(p + i, Group), top);
            else
                rest(i, Group);
        }
        if (i < count) rest(i, count - i);
    }
    template <typename Block>
    static void inBlocks(size_t at, Block block) {
        for (size_t b = at; b < at + Group; b += Width) block(b);
    }

    // A group takes the table route when the table reaches its largest
    // prime, the Fermat route when it does not reach its smallest; the one
    // group that straddles the limit goes to the portable lockstep.
    static void inversePower(const uint64_t* p, uint64_t* r, uint64_t* binv, size_t count, const BaseConstants& c) {
        if (c.n == 0) return portable.inversePower(p, r, binv, count, c);
        const TableRoute route(c);
        const auto rest = [&](size_t at, size_t n) { portable.inversePower(p + at, r + at, binv + at, n, c); };
        inGroups(
            p, count,
            [&](size_t at, uint64_t low, uint64_t top) {
                const bool tabled = c.table != nullptr && top <= c.tableLimit;
                if (!tabled && c.table != nullptr && low <= c.tableLimit) return rest(at, Group);
                inBlocks(at, [&](size_t b) { inversePowerBlock(p + b, r + b, binv + b, c, tabled ? &route : nullptr); });
            },
            rest);
    }

    static void power(const uint64_t* p, uint64_t* y, size_t count, uint32_t base, uint32_t n) {
        if (n == 0) return portable.power(p, y, count, base, n);
        inGroups(
            p, count, [&](size_t at, uint64_t, uint64_t) { inBlocks(at, [&](size_t b) { powerBlock(p + b, y + b, base, n); }); },
            [&](size_t at, size_t k) { portable.power(p + at, y + at, k, base, n); });
    }

    static void product(const uint64_t* p, uint64_t* r, size_t count, const Factors& f) {
        inGroups(
            p, count, [&](size_t at, uint64_t, uint64_t) { inBlocks(at, [&](size_t b) { productBlock(p + b, r + b, f); }); },
            [&](size_t at, size_t k) { portable.product(p + at, r + at, k, f); });
    }

    static void inverse(const uint64_t* p, uint64_t* x, size_t count) {
        inGroups(
            p, count, [&](size_t at, uint64_t, uint64_t) { inBlocks(at, [&](size_t b) { inverseBlock(p + b, x + b); }); },
            [&](size_t at, size_t k) { portable.inverse(p + at, x + at, k); });
    }

    static constexpr Routines routines{inversePower, power, product, inverse};
};

}  // namespace BaseBatch
