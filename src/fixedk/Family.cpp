// Per prime the plan costs two exact powers by (p - 1)/d for the class of the
// exponent, the powers of its pieces and four short ones for the search
// (b^(nmin + offset), b^g, the chains' spacing and b^-m), each group in
// lockstep; everything else is set once.  The stages between the groups let a
// batch of primes compute each group for all of them at once (PlanBatch.h);
// plan itself runs them one prime at a time.
#include "fixedk/Family.h"

#include "core/SieveParams.h"
#include "core/Tables.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

// Whether x (Montgomery form) is 1 or -1.
bool signOf(const Montgomery::Modulus& mod, uint64_t x) { return x == mod.one || x == mod.p - mod.one; }

// c*b^n = t needs t*c to be a square modulo p for even n (b^n is one) and
// t*c*b for odd n; the parities that remain are those of the stride's class.
// A symbol of 0 means p shares a factor with k, t or b: no number then.
// (a | p) for 0 <= a < p; 1 and p - 1 (the t of k*b^n-+1) by p mod 4 alone.
int symbol(uint64_t a, uint64_t p) {
    if (a == 1) return 1;
    if (a == p - 1) return (p & 3) == 1 ? 1 : -1;
    return Jacobi(static_cast<int64_t>(a), static_cast<int64_t>(p));
}

bool parityTestPasses(const Family& f, const Stride& shape, uint64_t c, uint64_t t, uint64_t p) {
    const auto q = static_cast<int64_t>(p);
    const int jt = symbol(t, p) * symbol(c, p);
    if (jt == 0) return false;
    const int jb = Jacobi(static_cast<int64_t>(f.base % p), q);
    if (jb == 0) return false;
    const bool oneParity = shape.g % 2 == 0;
    const bool firstOdd = ((f.nmin + shape.offset) & 1) != 0;
    const bool even = !oneParity || !firstOdd, odd = !oneParity || firstOdd;
    return (even && jt == 1) || (odd && jt * jb == 1);
}

bool residueTestPasses(const Family& f, uint64_t K, uint64_t p) {
    const int jacobiK = Jacobi(static_cast<int64_t>(K), static_cast<int64_t>(p));
    if (jacobiK == 0) return false;
    if (f.s != 0) return JacobiSmall(f.s, static_cast<int64_t>(p)) * jacobiK == 1;
    const int32_t sign = f.plus ? -1 : 1;
    return JacobiSmall(2 * sign, static_cast<int64_t>(p)) * jacobiK == 1 ||
           JacobiSmall(sign, static_cast<int64_t>(p)) * jacobiK == 1;
}

// The Montgomery form of x below p: one division, where Modulus::to takes
// another to reduce x first.
uint64_t formOf(const Montgomery::Modulus& mod, uint64_t x) { return Montgomery::mulModDiv(x, mod.one, mod.p); }

// Chain i of chains: base^exponent, by products or by the doubling or
// halving that stands for a product by 2 or 1/2.
void setChain(PowerChains& chains, int i, uint64_t base, uint64_t exponent, Times times) {
    chains.bases[i] = base;
    chains.exponents[i] = exponent;
    chains.times[i] = times;
}

// The held classes of offset (mod g) that cost least, in giant steps (a
// baby step costs 1/ratio of one), against `whole`, the whole class's
// search: a modulus's search costs 2*sqrt(held*positions/ratio), taken at
// 0.8 of that (W4's survivors from 10^12 ran fastest between 0.6 and 0.8,
// against 1.0), half a giant step per held class to start its row and a
// little per class to find the held ones.  q = 0 when the whole class costs
// least; count = 0 with q set when no class is held: no candidate lies in the
// class.
HeldClasses cheapestHeld(const SurvivorClasses& classes, uint32_t N, uint32_t offset, uint32_t g, double ratio,
                         double whole) {
    double least = whole;
    uint32_t best = MostClassModuli;
    for (uint32_t i = 0; i < classes.count; ++i) {
        const ClassModulus& m = classes.moduli[i];
        const uint32_t gm = g % m.q, om = offset % m.q;
        const uint32_t held = m.counts[gm * m.q + om];
        if (held == 0) return HeldClasses{m.q, m.spans[gm], 0, 0};
        const double span = static_cast<double>(g) * m.spans[gm];
        const double positions = (N - offset) / span + 1;
        const double cost = 1.6 * std::sqrt(held * positions / ratio) + 0.5 * held + 0.25 * m.spans[gm];
        if (cost < least) {
            least = cost;
            best = i;
        }
    }
    if (best == MostClassModuli) return {};
    return classes.heldOf(best, offset, g);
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
    f.largestPiece = largestPieceFor(f.N);
    if (!f.powerPlusK && f.base == 2) {
        f.residueTest = true;
        const int64_t r3 = kModThree(f);
        f.s = static_cast<int32_t>(f.plus ? -r3 : (3 - r3) % 3);
        if (mode & Mode::OddNOnly) f.s = -2;
    }
    return f;
}

uint64_t Family::kResidue(uint64_t p) const {
    if (kIsProduct) {
        uint64_t x = 1 % p;
        for (uint64_t factor : FactorProducts) x = Montgomery::mulModDiv(x, factor % p, p);
        return x;
    }
    if (kIsPrimorial) return ModKernel::primorialMod(p);
    // Most primes exceed k: no division for them.
    const auto plain = static_cast<uint64_t>(k);
    return plain < p ? plain : plain % p;
}

bool Family::plan(uint64_t p, const Stride& stride, const StepCosts& costs, SearchPlan& out) const {
    PlanSteps steps;
    if (!planStart(p, stride, out, steps)) return false;
    powersOf(out.mod, steps.longChains);
    planPieces(out.mod, steps);
    for (uint32_t i = 0; i < steps.pieces.count; ++i) powersOf(out.mod, steps.pieceChains[i]);
    if (!planMiddle(stride, costs, out, steps)) return false;
    powersOf(out.mod, steps.shortChains);
    planEnd(steps, out);
    return true;
}

bool Family::planStart(uint64_t p, const Stride& stride, SearchPlan& out, PlanSteps& steps) const {
    // The tests first: about half of the primes stop there, before the
    // division that sets up the modulus.
    uint64_t c = 1, t;
    if (powerPlusK) {
        const auto plain = static_cast<uint64_t>(k);
        const uint64_t km = plain < p ? plain : plain % p;
        if (km == 0) return false;
        t = plus ? p - km : km;
    } else {
        c = kResidue(p);
        if (c == 0) return false;
        if (residueTest && p > 3 && !residueTestPasses(*this, c, p)) return false;
        t = plus ? p - 1 : 1;
    }
    if (!residueTest && !parityTestPasses(*this, stride, c, t, p)) return false;
    // Made in place: a copy from the stack reads it in wider moves than it
    // was written and waits for the stores.
    out.mod = Montgomery::Modulus(p);
    const Montgomery::Modulus& mod = out.mod;
    if (base == 2) {
        steps.bM = Montgomery::twice(mod.one, p);
        steps.inverseM = Montgomery::halve(mod.one, p);
    } else {
        uint64_t inverse;
        if (inverses != nullptr) {
            // (entry*p + 1)/base without a 128-bit division: with p = q*base
            // + r, it is entry*q + (entry*r + 1)/base, the last below base.
            const uint64_t q = p / base, r = p % base;
            const uint32_t entry = (*inverses)[r];
            if (entry == 0) return false;
            inverse = entry * q + (entry * r + 1) / base;
        } else {
            inverse = mod.inverseFermat(base % p);
            if (inverse == 0) return false;
        }
        steps.bM = base < p ? formOf(mod, base) : mod.to(base);
        steps.inverseM = formOf(mod, inverse);
    }
    steps.cM = formOf(mod, c);
    steps.tM = t == 1 ? mod.one : t == p - 1 ? p - mod.one : formOf(mod, t);

    // The class of n comes from the power residues by h.
    steps.pieces = piecesOfPrime(p, largestPiece);
    steps.d = steps.pieces.d;
    steps.h = (p - 1) / steps.d;
    // The chains are set field by field: values gathered in a local array and
    // copied in wider moves than they were written stall on the stores.
    const bool plainT = signOf(mod, steps.tM);
    PowerChains& chains = steps.longChains;
    chains.count = plainT ? 2 : 3;
    setChain(chains, 0, steps.bM, steps.h, base == 2 ? Times::Double : Times::Product);
    setChain(chains, 1, steps.cM, steps.h, Times::Product);
    setChain(chains, 2, plainT ? 0 : steps.tM, plainT ? 0 : steps.h, Times::Product);
    return true;
}

void Family::planPieces(const Montgomery::Modulus& mod, PlanSteps& steps) {
    uint64_t* powers = steps.longChains.powers;
    if (steps.longChains.count == 2) powers[2] = steps.tM == mod.one || steps.h % 2 == 0 ? mod.one : steps.tM;
    // u = b^h, x = c^h, w = t^h by each piece's cofactor; w = +-1 needs no
    // chain (its power is +-1 by the cofactor's parity, planMiddle).
    const bool plainW = signOf(mod, powers[2]);
    for (uint32_t i = 0; i < steps.pieces.count; ++i) {
        PowerChains& chains = steps.pieceChains[i];
        const uint64_t f = steps.pieces.cofactor[i];
        chains.count = plainW ? 2 : 3;
        for (int j = 0; j < 3; ++j) {
            chains.times[j] = Times::Product;
            chains.bases[j] = powers[j];
            chains.exponents[j] = j == 2 && plainW ? 0 : f;
        }
    }
}

bool Family::planMiddle(const Stride& stride, const StepCosts& costs, SearchPlan& out, PlanSteps& steps) const {
    const Montgomery::Modulus& mod = out.mod;
    ExponentClass cls;
    for (uint32_t i = 0; i < steps.pieces.count; ++i) {
        const PowerChains& chains = steps.pieceChains[i];
        const uint64_t w = steps.longChains.powers[2];
        const uint64_t wf = chains.count == 3                                  ? chains.powers[2]
                            : w == mod.one || steps.pieces.cofactor[i] % 2 == 0 ? mod.one
                                                                                : w;
        if (!joinPiece(mod, chains.powers[0], chains.powers[1], wf, steps.pieces.piece[i], cls)) return false;
    }
    // a = n0 - nmin (mod e), by a 32-bit division where nmin fits one (a
    // 64-bit one takes longer) and a subtraction.
    const auto shift = static_cast<uint32_t>(nmin <= UINT32_MAX ? static_cast<uint32_t>(nmin) % cls.e
                                                                : static_cast<uint64_t>(nmin) % cls.e);
    uint32_t a = cls.n0 >= shift ? cls.n0 - shift : cls.n0 + cls.e - shift;
    if (a >= cls.e) a %= cls.e;  // only for n0 beyond e
    uint32_t offset, g;
    if (!joinClasses(stride.offset, stride.g, a, cls.e, offset, g)) return false;
    if (offset >= N) return false;

    out.walkBase = walkBaseOf(g);
    const uint32_t chainCount = out.walkChains();
    out.shape = SearchShape::make(N, offset, g, costs.of(out.walkBase), chainCount);
    out.held.count = 0;
    if (stride.classes.count != 0) {
        // A wider stride has too few positions for a search over held
        // classes to repay its choice; it only skips a class that holds none.
        const HeldClasses* remembered = stride.classes.remembered(offset, g);
        if (remembered == nullptr) {
            if (!stride.classes.holdsAny(offset, g)) return false;
        } else if (remembered->q != 0) {
            if (remembered->count == 0) return false;
            if (planHeld(stride.classes, costs, *remembered, out, steps)) return true;
        }
    }
    // b^-m is b^-(g*steps) raised to the chain count (8 or 16) by squarings;
    // b^nmin rides along with b^offset.
    const uint64_t spacing = uint64_t{g} * (out.shape.babies >> std::countr_zero(chainCount));
    const Times timesB = base == 2 ? Times::Double : Times::Product;
    PowerChains& chains = steps.shortChains;
    chains.count = 4;
    setChain(chains, 0, steps.bM, static_cast<uint64_t>(nmin) + offset, timesB);
    setChain(chains, 1, steps.bM, g, timesB);
    setChain(chains, 2, steps.bM, spacing, timesB);
    setChain(chains, 3, steps.inverseM, spacing, base == 2 ? Times::Halve : Times::Product);
    return true;
}

uint32_t Family::walkBaseOf(uint32_t g) const {
    // A multiplier b^g of at most LargestWalkBase takes the addition walk.
    uint32_t multiplier = 1;
    for (uint32_t i = 0; i < g && multiplier <= LargestWalkBase; ++i) multiplier *= base;
    return multiplier <= LargestWalkBase ? multiplier : 0;
}

HeldClasses Family::heldClassesOf(const SurvivorClasses& classes, const StepCosts& costs, uint32_t offset,
                                  uint32_t g) const {
    if (offset >= N) return {};
    const uint32_t walkBase = walkBaseOf(g);
    const double ratio = costs.of(walkBase);
    const SearchShape whole = SearchShape::make(N, offset, g, ratio, walkChainsOf(walkBase));
    return cheapestHeld(classes, N, offset, g, costs.multiplication, whole.giants + whole.babies / ratio);
}

bool Family::planHeld(const SurvivorClasses& classes, const StepCosts& costs, const HeldClasses& held,
                      SearchPlan& out, PlanSteps& steps) const {
    // The baby steps walk one class modulo span = g*held.span (at most 64*64),
    // and a giant step stands for held.count giant values, one a row: the
    // shape of a class of stride span with held.count times the ratio.
    const uint32_t g = out.shape.g, span = g * held.span;
    SearchShape shape = SearchShape::make(N, out.shape.offset, span, costs.multiplication * held.count,
                                          MultiplicationChains);
    if (shape.babies > classes.babyRoom || uint64_t{shape.giants} * held.count > classes.giantRoom) return false;
    shape.g = g;
    out.shape = shape;
    out.walkBase = 0;
    out.held.count = held.count;
    out.held.span = held.span;
    out.held.mask = held.mask;
    // b^-g is b^(m - g) times b^-m: every chain keeps the Times of a whole
    // class's plan, so both kinds share the lanes of a batch.
    const Times timesB = base == 2 ? Times::Double : Times::Product;
    PowerChains& chains = steps.shortChains;
    chains.count = 4;
    setChain(chains, 0, steps.bM, static_cast<uint64_t>(nmin) + shape.offset, timesB);
    setChain(chains, 1, steps.bM, span, timesB);  // shape.m is span*babies
    setChain(chains, 2, steps.bM, shape.m - shape.g, timesB);
    setChain(chains, 3, steps.inverseM, shape.m, base == 2 ? Times::Halve : Times::Product);
    return true;
}

void Family::planEnd(const PlanSteps& steps, SearchPlan& out) {
    const Montgomery::Modulus& mod = out.mod;
    const uint64_t* values = steps.shortChains.powers;
    out.babyStart = mod.mul(steps.cM, values[0]);
    out.giantStart = steps.tM;
    if (out.held.count != 0) {
        out.chainStep = values[1];
        uint64_t step = values[1];
        for (uint32_t c = 1; c < MultiplicationChains; c *= 2) step = mod.square(step);
        out.step = mod.from(step);
        out.giantStep = values[3];
        out.held.classStep = mod.mul(values[2], values[3]);
        return;
    }
    out.step = mod.from(values[1]);
    out.chainStep = values[2];
    uint64_t giantStep = values[3];
    const uint32_t chainCount = out.walkChains();
    for (uint32_t c = 1; c < chainCount; c *= 2) giantStep = mod.square(giantStep);
    out.giantStep = giantStep;
}

bool Family::dividesAtZero(uint64_t p) const {
    const uint64_t one = 1 % p;
    const uint64_t c = powerPlusK ? static_cast<uint64_t>(k) % p : kResidue(p);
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
