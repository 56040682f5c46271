// The baby-step giant-step search of the fixed-k engine: for one modulus p,
// every position i of [0, N) in the class offset (mod g) with
// c*b^(nmin + i) = t (mod p).  Writing i = offset + s*g + j*m (m = babies*g),
// that is y_s = T_j with the baby values y_s = c*b^(nmin + offset + s*g) and
// the giant values T_j = t*b^-(j*m).  The few giant values go into a presence
// filter of 2^18 bits (32 KiB, within the first-level cache), scanned on the
// rare hit; the many baby values only test
// the filter, so almost every baby step costs a product (or a few modular
// additions for a small multiplier) and one load.  Both walks run several
// independent chains, so their modular products overlap.
//
// The class (offset, g) is chosen per prime: the survivors' stride joined
// with the power-residue class of the exponent (PowerResidue.h), so g may be
// large and the sizes of the search follow it.  Where the survivors hold only
// some classes modulo a small q (SurvivorClasses.h), the search may take its
// baby steps in one class modulo lcm(g, q) and give each held class a row of
// giant values instead (HeldSearch): fewer steps in all, about the square
// root of the held share.
//
// All values stay in Montgomery form (the map is a bijection, so equal forms
// mean equal residues), and every product is exact: this holds for any odd
// modulus below 2^63, composite ones included.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixedk/BabyWalk.h"
#include "fixedk/SurvivorClasses.h"
#include "kernel/Montgomery.h"

namespace FixedK {

// The sizes of one prime's search: the stride, its offset, the baby count (a
// multiple of the walk's chains) and the giant count.  The positions
// offset + g*u for u < babies*giants cover the class in [0, N).
struct SearchShape {
    uint32_t offset = 0;
    uint32_t g = 1;
    uint64_t m = 8;        // babies * g
    uint32_t babies = 8;
    uint32_t giants = 1;
    uint32_t N = 0;

    // ratio is the cost of a giant step over a baby step; chains, a power of
    // two, divides babies.  Inline, so that the plan takes the shape in
    // registers rather than back from the stack it was written to.
    static SearchShape make(uint32_t N, uint32_t offset, uint32_t g, double ratio, uint32_t chains);
};

inline SearchShape SearchShape::make(uint32_t N, uint32_t offset, uint32_t g, double ratio, uint32_t chains) {
    SearchShape shape;
    shape.N = N;
    shape.offset = offset;
    shape.g = g;
    // The class holds `count` positions, the ceiling of (N - offset)/g; b
    // babies and count/b giant steps of `ratio` baby steps each cost least at
    // b = sqrt(ratio*count), far below 2^32, so every quotient is a 32-bit
    // division.
    const uint32_t count = offset < N ? (N - offset - 1) / g + 1 : 1;
    const double best = std::sqrt(ratio * static_cast<double>(count));
    const uint32_t roundDown = ~(chains - 1);
    uint32_t babies = (static_cast<uint32_t>(best) + chains - 1) & roundDown;
    if (babies == 0) babies = chains;
    if (babies > count) babies = (count + chains - 1) & roundDown;
    shape.babies = babies;
    shape.m = uint64_t{babies} * g;
    shape.giants = (count - 1) / babies + 1;
    return shape;
}

// The cost of a giant step over a baby step, by walk: a Montgomery product
// and an insertion against the baby step of the walk.
struct StepCosts {
    double addition[LargestWalkBase + 1] = {};  // by the multiplier of the addition walk
    double multiplication = 1;

    // The ratio of the walk of multiplier walkBase (0: the multiplication walk).
    double of(uint32_t walkBase) const { return walkBase != 0 ? addition[walkBase] : multiplication; }
};

// The chains of the walk of multiplier walkBase (0: the multiplication walk).
inline uint32_t walkChainsOf(uint32_t walkBase) { return walkBase != 0 ? AdditionChains : MultiplicationChains; }

// A search over the held classes only (SurvivorClasses.h): the classes
// offset + g*u (mod span*g) for the bits u of mask.  The baby values y_s =
// c*b^(nmin + offset + span*g*s) step through one class, sixteen chains
// taking every sixteenth step; each held class u has its row of giant values
// t*b^-(g*u + j*m), m = span*g*babies, so that y_s meets row u at position
// offset + g*u + span*g*s + j*m.
struct HeldSearch {
    uint32_t count = 0;       // 0: a search over the whole class
    uint32_t span = 0;
    uint64_t mask = 0;
    uint64_t classStep = 0;   // b^-g
};

// One prime's search, with its starting values in Montgomery form.
struct SearchPlan {
    Montgomery::Modulus mod;
    SearchShape shape;
    uint64_t babyStart = 0;   // c*b^(nmin + offset)
    uint64_t chainStep = 0;   // b^(g*babies/chains): from one chain's start to the next
    uint32_t walkBase = 0;    // b^g when it is at most LargestWalkBase: the addition walk
    uint64_t step = 0;        // b^g, plain, for the multiplication walk
    uint64_t giantStart = 0;  // t
    uint64_t giantStep = 0;   // b^-m
    HeldSearch held;          // with held classes: chainStep is b^(span*g), step b^(16*span*g)

    // The chains of the baby walk: the addition walk's or the multiplication walk's.
    uint32_t walkChains() const { return walkChainsOf(walkBase); }
};

// The giant values of one prime, their presence filter and the buffers of the
// hits, allocated once per run for the largest search.
class GiantTable {
public:
    // false when the memory is not there.
    bool reserve(uint32_t giants, uint32_t babies, uint32_t positions);

    bool present(uint64_t y) const { return (presence_[(y >> 5) & PresenceMask] >> (y & 31)) & 1u; }
    const uint32_t* presence() const { return presence_.data(); }
    BabyHit* hits() { return hits_.data(); }
    uint32_t* positions() { return positions_.data(); }
    // Room for the giant indices a scan finds.
    uint32_t* matches() { return matches_.data(); }
    void insert(uint64_t value) {
        presence_[(value >> 5) & PresenceMask] |= uint32_t{1} << (value & 31);
    }
    // Empties what the inserts of values[0..count) filled.
    void clear(const uint64_t* values, uint32_t count);
    uint64_t* values() { return values_.data(); }

private:
    static constexpr uint32_t PresenceWords = PresenceWordMask + 1;
    static constexpr uint64_t PresenceMask = PresenceWordMask;
    std::vector<uint32_t> presence_;
    std::vector<uint64_t> values_;
    std::vector<uint32_t> matches_;
    std::vector<BabyHit> hits_;
    std::vector<uint32_t> positions_;
};

// The first giant value of each held class, t*b^-(g*u) for the bits u of
// the mask in increasing order: writes them to values and the u to classes.
void heldClassStarts(const Montgomery::Modulus& mod, const SearchPlan& plan, uint64_t* values, uint32_t* classes);

// Calls hit(position) for the positions found, sorted, each once.
template <typename Hit>
void hitInOrder(uint32_t* positions, size_t found, Hit hit) {
    std::sort(positions, positions + found);
    for (size_t h = 0; h < found; ++h) hit(positions[h]);
}

// The search over the held classes (HeldSearch).
template <typename Hit>
void searchHeld(const SearchPlan& plan, const Walks& walks, GiantTable& table, Hit hit) {
    const Montgomery::Modulus& mod = plan.mod;
    const SearchShape& shape = plan.shape;
    const uint32_t rows = plan.held.count;
    uint64_t* T = table.values();
    uint32_t classes[LargestClassModulus];
    heldClassStarts(mod, plan, T, classes);
    const uint32_t values = rows * shape.giants;
    if (rows == 1) {
        walks.giants(mod, T[0], plan.giantStep, shape.giants, T);
    } else {
        walks.giantRows(mod, rows, plan.giantStep, shape.giants, T);
    }
#pragma GCC unroll 4
    for (uint32_t j = 0; j < values; ++j) table.insert(T[j]);

    const uint32_t steps = shape.babies / MultiplicationChains;
    uint64_t y[MultiplicationChains];
    y[0] = plan.babyStart;
    for (uint32_t c = 1; c < MultiplicationChains; ++c) y[c] = mod.mul(y[c - 1], plan.chainStep);
    BabyHit* hits = table.hits();
    const size_t count = walks.multiplicationFor(mod.p)(table.presence(), y, steps, mod.p, plan.step, shoupQuotient(plan.step, mod.p), hits);
    uint32_t* positions = table.positions();
    uint32_t* matches = table.matches();
    const uint64_t span = uint64_t{plan.held.span} * shape.g;
    size_t found = 0;
    for (size_t h = 0; h < count; ++h) {
        // Chain c took the steps c, c + 16, ...
        const uint32_t s = hits[h].s % steps * MultiplicationChains + hits[h].s / steps;
        const uint64_t i = shape.offset + span * s;
        const uint32_t equal = walks.scan(T, values, hits[h].y, matches);
        for (uint32_t k = 0; k < equal; ++k) {
            const uint64_t position =
                i + uint64_t{shape.g} * classes[matches[k] % rows] + uint64_t{matches[k] / rows} * shape.m;
            if (position < shape.N) positions[found++] = static_cast<uint32_t>(position);
        }
    }
    table.clear(T, values);
    hitInOrder(positions, found, hit);
}

// Runs the search of one prime and calls hit(position) for every position
// below N that it finds, in increasing order, each once.
template <typename Hit>
void search(const SearchPlan& plan, const Walks& walks, GiantTable& table, Hit hit) {
    if (plan.held.count != 0) {
        searchHeld(plan, walks, table, hit);
        return;
    }
    const Montgomery::Modulus& mod = plan.mod;
    const SearchShape& shape = plan.shape;
    uint64_t* T = table.values();
    const uint32_t giants = shape.giants;
    walks.giants(mod, plan.giantStart, plan.giantStep, giants, T);
    // Unrolled, the inserts overlap better: 1.5 against 2.0 cycles a value.
#pragma GCC unroll 4
    for (uint32_t j = 0; j < giants; ++j) table.insert(T[j]);

    // Baby values: the walk's chains over equal parts of the baby range.
    const uint32_t chains = plan.walkChains();
    const uint32_t steps = shape.babies / chains;
    uint64_t y[MultiplicationChains];
    y[0] = plan.babyStart;
    for (uint32_t c = 1; c < chains; ++c) y[c] = mod.mul(y[c - 1], plan.chainStep);
    BabyHit* hits = table.hits();
    size_t count;
    if (plan.walkBase != 0) {
        count = walks.addition(table.presence(), y, steps, mod.p, plan.walkBase, hits);
    } else {
        count = walks.multiplicationFor(mod.p)(table.presence(), y, steps, mod.p, plan.step, shoupQuotient(plan.step, mod.p), hits);
    }
    // A filter hit is rare (about giants / 2^18 of the look-ups): the giant
    // values are scanned for each.
    uint32_t* positions = table.positions();
    uint32_t* matches = table.matches();
    size_t found = 0;
    for (size_t h = 0; h < count; ++h) {
        const uint64_t i = shape.offset + uint64_t{hits[h].s} * shape.g;
        const uint32_t equal = walks.scan(T, giants, hits[h].y, matches);
        for (uint32_t k = 0; k < equal; ++k) {
            const uint64_t position = i + uint64_t{matches[k]} * shape.m;
            if (position < shape.N) positions[found++] = static_cast<uint32_t>(position);
        }
    }
    table.clear(T, giants);
    hitInOrder(positions, found, hit);
}

}  // namespace FixedK
