// The baby-step giant-step search of the fixed-k engine: for one modulus p,
// every position i of [0, N) in the class offset (mod g) with
// c*b^(nmin + i) = t (mod p).  Writing i = offset + s*g + j*m (m a multiple of
// g), that is y_s = T_j with the baby values y_s = c*b^(offset + s*g) and the
// giant values T_j = t*b^-(nmin + j*m).  The few giant values go into a
// presence filter of 2^20 bits, scanned on the rare hit; the
// many baby values, whose step is a doubling for base 2, only test the filter,
// so almost every baby step costs one doubling and one load.  Both walks run
// four independent chains, so their modular products overlap.
//
// All values stay in Montgomery form (the map is a bijection, so equal forms
// mean equal residues), and every product is exact: this holds for any odd
// modulus below 2^63, composite ones included, so the search never depends on
// p being prime.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/Montgomery.h"

namespace FixedK {

// One prime's search, with its starting values in Montgomery form.
struct SearchPlan {
    Montgomery::Modulus mod;
    uint64_t babyStart = 0;   // c*b^offset
    uint64_t babyStep = 0;    // b^g (not used when doubling)
    bool doubling = false;    // the baby step is a doubling (base 2, g = 1)
    uint64_t giantStart = 0;  // t*b^-nmin
    uint64_t giantStep = 0;   // b^-m
};

// The sizes of a run's searches: the stride, its offset, the baby range m
// (a multiple of 4g) and the giant count.  The positions offset + g*u for
// u < babies + giants*babies cover [0, N).
struct SearchShape {
    uint32_t offset = 0;
    uint32_t g = 1;
    uint32_t m = 4;        // baby range in positions
    uint32_t babies = 4;   // m / g
    uint32_t giants = 1;
    uint32_t N = 0;

    // ratio is the cost of a giant step over a baby step.
    static SearchShape make(uint32_t N, uint32_t offset, uint32_t g, double ratio);
};

// The giant values of one prime and their look-up structure, allocated once
// per run for the largest giant count.
class GiantTable {
public:
    // false when the memory is not there.
    bool reserve(uint32_t giants);

    bool present(uint64_t y) const { return (presence_[(y >> 5) & PresenceMask] >> (y & 31)) & 1u; }
    void insert(uint64_t value) {
        presence_[(value >> 5) & PresenceMask] |= uint32_t{1} << (value & 31);
    }
    // Calls found(j) for every j < count whose giant value equals y: a plain
    // scan, as a filter hit is rare (about giants / 2^20 of the look-ups).
    template <typename Found>
    void forEach(uint64_t y, uint32_t count, Found found) const {
        const uint64_t* T = values_.data();
        for (uint32_t j = 0; j < count; ++j)
            if (T[j] == y) found(j);
    }
    // Empties what the inserts of values[0..count) filled.
    void clear(const uint64_t* values, uint32_t count);
    uint64_t* values() { return values_.data(); }

private:
    static constexpr uint32_t PresenceWords = 32768;
    static constexpr uint64_t PresenceMask = PresenceWords - 1;
    std::vector<uint32_t> presence_;
    std::vector<uint64_t> values_;
};

// Runs the search of one prime; hit(position) for every position found
// (below N or not: the caller checks).  Positions may repeat when the order
// of b is small; the caller's bit test makes a repeat harmless.
template <typename Hit>
void search(const SearchPlan& plan, const SearchShape& shape, GiantTable& table, Hit hit) {
    const Montgomery::Modulus& mod = plan.mod;
    uint64_t* T = table.values();
    // Giant values: four chains with the step b^-4m.
    const uint32_t giants = shape.giants;
    T[0] = plan.giantStart;
    for (uint32_t j = 1; j < 4 && j < giants; ++j) T[j] = mod.mul(T[j - 1], plan.giantStep);
    if (giants > 4) {
        const uint64_t step4 = mod.square(mod.square(plan.giantStep));
        uint32_t j = 4;
        for (; j + 4 <= giants; j += 4) {
            T[j] = mod.mul(T[j - 4], step4);
            T[j + 1] = mod.mul(T[j - 3], step4);
            T[j + 2] = mod.mul(T[j - 2], step4);
            T[j + 3] = mod.mul(T[j - 1], step4);
        }
        for (; j < giants; ++j) T[j] = mod.mul(T[j - 4], step4);
    }
    for (uint32_t j = 0; j < giants; ++j) table.insert(T[j]);

    // Baby values: four chains over quarters of the baby range, each in its
    // own register so that their steps overlap.
    const uint32_t quarter = shape.babies / 4;
    const uint64_t p = mod.p;
    const uint64_t quarterStep =
        plan.doubling ? mod.to(mod.pow2(quarter)) : mod.pow(plan.babyStep, quarter);
    uint64_t y0 = plan.babyStart;
    uint64_t y1 = mod.mul(y0, quarterStep);
    uint64_t y2 = mod.mul(y1, quarterStep);
    uint64_t y3 = mod.mul(y2, quarterStep);
    auto check = [&](uint64_t value, uint32_t s) {
        const uint32_t i = shape.offset + s * shape.g;
        table.forEach(value, giants, [&](uint32_t j) { hit(uint64_t{i} + uint64_t{j} * shape.m); });
    };
    for (uint32_t s = 0; s < quarter; ++s) {
        const bool any = table.present(y0) | table.present(y1) | table.present(y2) | table.present(y3);
        if (any) [[unlikely]] {
            if (table.present(y0)) check(y0, s);
            if (table.present(y1)) check(y1, s + quarter);
            if (table.present(y2)) check(y2, s + 2 * quarter);
            if (table.present(y3)) check(y3, s + 3 * quarter);
        }
        if (plan.doubling) {
            y0 = Montgomery::twice(y0, p);
            y1 = Montgomery::twice(y1, p);
            y2 = Montgomery::twice(y2, p);
            y3 = Montgomery::twice(y3, p);
        } else {
            y0 = mod.mul(y0, plan.babyStep);
            y1 = mod.mul(y1, plan.babyStep);
            y2 = mod.mul(y2, plan.babyStep);
            y3 = mod.mul(y3, plan.babyStep);
        }
    }
    table.clear(T, giants);
}

}  // namespace FixedK
