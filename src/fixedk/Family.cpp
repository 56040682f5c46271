// Per prime the plan costs two exact powers by (p - 1)/d for the class of the
// exponent and four short ones for the search (b^(nmin + offset), b^g, the
// chains' spacing and b^-m), each group in lockstep; everything else is set
// once.
#include "fixedk/Family.h"

#include "core/SieveParams.h"
#include "core/Tables.h"
#include <algorithm>

#include "fixedk/NumberTheory.h"
#include "fixedk/PowerResidue.h"
#include "kernel/ModKernel.h"

namespace FixedK {
namespace {

// K mod 3 of the run: k, the product of the factors, or 0 for k# (k >= 3).
int64_t kModThree(const Family& f) {
    if (f.kIsPrimorial) return f.k >= 3 ? 0 : f.k % 3;
    if (f.kIsProduct) {
        int64_t r = 1;
        for (uint64_t factor : params.kFactors) r = r * static_cast<int64_t>(factor % 3) % 3;
        return r;
    }
    return f.k % 3;
}

// The product of the factors of k, or k#, wrapping modulo 2^64.
int64_t wrappedK(const Family& f) {
    uint64_t value = 1;
    if (f.kIsProduct) {
        for (uint64_t factor : params.kFactors) value *= factor;
    } else if (f.kIsPrimorial) {
        value = 2;
        for (int i = 0; i < SmallPrimeCount && SmallPrimeTable[i] <= f.k; ++i) value *= SmallPrimeTable[i];
        if (f.k < 2) value = 1;
    } else {
        value = static_cast<uint64_t>(f.k);
    }
    return static_cast<int64_t>(value);
}

// c*b^n = t needs t*c to be a square modulo p for even n (b^n is one) and
// t*c*b for odd n; the parities that remain are those of the stride's class.
// A symbol of 0 means p shares a factor with k, t or b: no number then.
bool parityTestPasses(const Family& f, const Stride& shape, uint64_t c, uint64_t t, uint64_t p) {
    const auto q = static_cast<int64_t>(p);
    const int jt = Jacobi(static_cast<int64_t>(t), q) * Jacobi(static_cast<int64_t>(c), q);
    if (jt == 0) return false;
    const int jb = Jacobi(static_cast<int64_t>(f.base % p), q);
    if (jb == 0) return false;
    const bool oneParity = shape.g % 2 == 0;
    const bool firstOdd = ((f.nmin + shape.offset) & 1) != 0;
    const bool even = !oneParity || !firstOdd, odd = !oneParity || firstOdd;
    return (even && jt == 1) || (odd && jt * jb == 1);
}

// How a chain of powersTogether multiplies by its base: a Montgomery product,
// or for the base 2 and its inverse a doubling or a halving.
enum class Times : uint8_t { Product, Double, Halve };

// x_i^e_i for Count bases in Montgomery form, in lockstep: the chains are
// independent, so their products overlap, and a product by the base is kept
// or dropped by a mask, not by a branch on the exponent's bits.
template <int Count>
void powersTogether(const Montgomery::Modulus& mod, const uint64_t* bases, const Times* times,
                    const uint64_t* exponents, uint64_t* out) {
    uint64_t acc[Count];
    int bits = 0;
    for (int i = 0; i < Count; ++i) {
        acc[i] = mod.one;
        bits = std::max(bits, Montgomery::bitLength(exponents[i]));
    }
    for (int bit = bits - 1; bit >= 0; --bit) {
        for (int i = 0; i < Count; ++i) {
            const uint64_t square = mod.square(acc[i]);
            const uint64_t product = times[i] == Times::Double  ? Montgomery::twice(square, mod.p)
                                     : times[i] == Times::Halve ? Montgomery::halve(square, mod.p)
                                                                : mod.mul(square, bases[i]);
            const uint64_t keep = 0 - ((exponents[i] >> bit) & 1);
            acc[i] = square ^ ((square ^ product) & keep);
        }
    }
    for (int i = 0; i < Count; ++i) out[i] = acc[i];
}

bool residueTestPasses(const Family& f, uint64_t K, uint64_t p) {
    const int jacobiK = Jacobi(static_cast<int64_t>(K), static_cast<int64_t>(p));
    if (jacobiK == 0) return false;
    if (f.s != 0) return JacobiSmall(f.s, static_cast<int64_t>(p)) * jacobiK == 1;
    const int32_t sign = f.plus ? -1 : 1;
    return JacobiSmall(2 * sign, static_cast<int64_t>(p)) * jacobiK == 1 ||
           JacobiSmall(sign, static_cast<int64_t>(p)) * jacobiK == 1;
}

}  // namespace

Family Family::ofRun() {
    Family f;
    const SieveMode mode = params.mode;
    f.base = params.base;
    f.powerPlusK = (mode & Mode::PowerPlusK) != 0;
    f.plus = (mode & Mode::PlusE) != 0;
    f.k = params.fixedValue;
    f.kIsProduct = params.kIsProduct;
    f.kIsPrimorial = (mode & Mode::Primorial) != 0 && !params.kIsProduct;
    f.nmin = params.rangeMin;
    f.N = static_cast<uint32_t>(params.rangeMax - params.rangeMin + 1);
    if (!f.powerPlusK && f.base == 2) {
        f.residueTest = true;
        const int64_t r3 = kModThree(f);
        f.s = static_cast<int32_t>(f.plus ? -r3 : (3 - r3) % 3);
        if (mode & Mode::OddNOnly) f.s = -2;
    }
    return f;
}

uint64_t Family::kResidue(const Montgomery::Modulus& mod) const {
    const uint64_t p = mod.p;
    if (kIsProduct) {
        uint64_t x = 1 % p;
        for (uint64_t factor : FactorProducts) x = Montgomery::mulModDiv(x, factor % p, p);
        return x;
    }
    if (kIsPrimorial) return ModKernel::primorialMod(p);
    return static_cast<uint64_t>(k) % p;
}

bool Family::plan(uint64_t p, const Stride& stride, const StepCosts& costs, SearchPlan& out) const {
    const Montgomery::Modulus mod(p);
    out.mod = mod;
    uint64_t c = 1, t;
    if (powerPlusK) {
        const uint64_t km = static_cast<uint64_t>(k) % p;
        if (km == 0) return false;
        t = plus ? p - km : km;
    } else {
        c = kResidue(mod);
        if (c == 0) return false;
        if (residueTest && p > 3 && !residueTestPasses(*this, c, p)) return false;
        t = plus ? p - 1 : 1;
    }
    if (!residueTest && !parityTestPasses(*this, stride, c, t, p)) return false;
    uint64_t bM, inverseM;
    if (base == 2) {
        bM = Montgomery::twice(mod.one, p);
        inverseM = Montgomery::halve(mod.one, p);
    } else {
        uint64_t inverse;
        if (inverses != nullptr) {
            const uint32_t entry = (*inverses)[p % base];
            if (entry == 0) return false;
            inverse = static_cast<uint64_t>((static_cast<Montgomery::u128>(entry) * p + 1) / base);
        } else {
            inverse = mod.inverseFermat(base % p);
            if (inverse == 0) return false;
        }
        bM = mod.to(base);
        inverseM = mod.to(inverse);
    }
    const uint64_t cM = mod.to(c);
    const uint64_t tM = t == 1 ? mod.one : t == p - 1 ? p - mod.one : mod.to(t);

    // The class of n from the power residues, then of the positions.
    const uint32_t d = smoothPart(p);
    const uint64_t h = (p - 1) / d;
    const Times timesB = base == 2 ? Times::Double : Times::Product;
    const Times timesInverse = base == 2 ? Times::Halve : Times::Product;
    uint64_t powers[3];
    {
        const uint64_t bases[3] = {bM, cM, tM}, exponents[3] = {h, h, h};
        const Times times[3] = {timesB, Times::Product, Times::Product};
        if (tM == mod.one || tM == p - mod.one) {
            powersTogether<2>(mod, bases, times, exponents, powers);
            powers[2] = tM == mod.one || h % 2 == 0 ? mod.one : tM;
        } else {
            powersTogether<3>(mod, bases, times, exponents, powers);
        }
    }
    const ExponentClass cls = exponentClass(mod, powers[0], powers[1], powers[2], d);
    if (!cls.solvable) return false;
    const uint32_t a = static_cast<uint32_t>((cls.n0 + cls.e - static_cast<uint64_t>(nmin) % cls.e) % cls.e);
    uint32_t offset, g;
    if (!joinClasses(stride.offset, stride.g, a, cls.e, offset, g)) return false;
    if (offset >= N) return false;

    // A multiplier b^g of at most LargestWalkBase takes the addition walk.
    uint32_t multiplier = 1;
    for (uint32_t i = 0; i < g && multiplier <= LargestWalkBase; ++i) multiplier *= base;
    out.walkBase = multiplier <= LargestWalkBase ? multiplier : 0;
    const uint32_t chains = out.walkBase != 0 ? AdditionChains : MultiplicationChains;
    const double ratio = out.walkBase != 0 ? costs.addition[out.walkBase] : costs.multiplication;
    out.shape = SearchShape::make(N, offset, g, ratio, chains);
    const SearchShape& shape = out.shape;
    const uint64_t bases[4] = {bM, bM, bM, inverseM};
    const uint64_t exponents[4] = {static_cast<uint64_t>(nmin) + offset, g, uint64_t{g} * (shape.babies / chains),
                                   shape.m};
    const Times times[4] = {timesB, timesB, timesB, timesInverse};
    uint64_t values[4];
    powersTogether<4>(mod, bases, times, exponents, values);
    out.babyStart = mod.mul(cM, values[0]);
    out.step = mod.from(values[1]);
    out.chainStep = values[2];
    out.giantStart = tM;
    out.giantStep = values[3];
    return true;
}

bool Family::dividesAtZero(uint64_t p) const {
    const uint64_t one = 1 % p;
    const uint64_t c = powerPlusK ? static_cast<uint64_t>(k) % p : kResidue(Montgomery::Modulus(p));
    return (plus ? (c + one) % p : (c + p - one) % p) == 0;
}

int64_t Family::exactly(int64_t n) const {
    const auto e = static_cast<uint32_t>(n);
    if (powerPlusK) {
        const int64_t power = ExactPowerTimes(e, 1, base);
        const int64_t value = plus ? power + k : power - k;
        return value < 0 ? -value : value;
    }
    const int64_t product = ExactPowerTimes(e, wrappedK(*this), base);
    return plus ? product + 1 : product - 1;
}

}  // namespace FixedK
