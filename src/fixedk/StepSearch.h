// The baby-step giant-step search of the fixed-k engine: for one modulus p,
// every position i of [0, N) in the class offset (mod g) with
// c*b^(nmin + i) = t (mod p).  Writing i = offset + s*g + j*m (m a multiple of
// g), that is y_s = T_j with the baby values y_s = c*b^(offset + s*g) and the
// giant values T_j = t*b^-(nmin + j*m).  The few giant values go into a
// presence filter of 2^20 bits, scanned on the rare hit; the
// many baby values, whose step is a few modular additions for a small base,
// only test the filter, so almost every baby step costs a doubling (base 2)
// and one load.  Both walks run
// several independent chains, so their modular products overlap.
//
// All values stay in Montgomery form (the map is a bijection, so equal forms
// mean equal residues), and every product is exact: this holds for any odd
// modulus below 2^63, composite ones included, so the search never depends on
// p being prime.
#pragma once

#include <cstdint>
#include <vector>

#include "fixedk/BabyWalk.h"
#include "kernel/Montgomery.h"

namespace FixedK {

// One prime's search, with its starting values in Montgomery form.
struct SearchPlan {
    Montgomery::Modulus mod;
    uint64_t babyStart = 0;   // c*b^offset
    uint64_t babyStep = 0;    // b^g
    uint32_t walkBase = 0;    // b when g = 1 and b <= LargestWalkBase: the walk's additions
    uint64_t giantStart = 0;  // t*b^-nmin
    uint64_t giantStep = 0;   // b^-m
};

// The sizes of a run's searches: the stride, its offset, the baby range m
// (a multiple of 8g) and the giant count.  The positions offset + g*u for
// u < babies + giants*babies cover [0, N).
struct SearchShape {
    uint32_t offset = 0;
    uint32_t g = 1;
    uint32_t m = 8;        // baby range in positions
    uint32_t babies = 8;   // m / g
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
    bool reserve(uint32_t giants, uint32_t babies);

    bool present(uint64_t y) const { return (presence_[(y >> 5) & PresenceMask] >> (y & 31)) & 1u; }
    const uint32_t* presence() const { return presence_.data(); }
    BabyHit* hits() { return hits_.data(); }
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
    static constexpr uint64_t PresenceMask = PresenceWordMask;
    std::vector<uint32_t> presence_;
    std::vector<uint64_t> values_;
    std::vector<BabyHit> hits_;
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

    // Baby values: eight chains over eighths of the baby range, walked by the
    // processor's walk (small bases) or here (products); the hits come back
    // in the same order either way.
    const uint32_t steps = shape.babies / 8;
    const uint64_t stepOver = mod.pow(plan.babyStep, steps);
    uint64_t y[8];
    y[0] = plan.babyStart;
    for (int c = 1; c < 8; ++c) y[c] = mod.mul(y[c - 1], stepOver);
    BabyHit* hits = table.hits();
    size_t count = 0;
    if (plan.walkBase != 0) {
        count = babyWalk()(table.presence(), y, steps, mod.p, plan.walkBase, hits);
    } else {
        for (uint32_t s = 0; s < steps; ++s) {
            bool any = false;
            for (int c = 0; c < 8; ++c) any |= table.present(y[c]);
            if (any) [[unlikely]] {
                for (uint32_t c = 0; c < 8; ++c)
                    if (table.present(y[c])) hits[count++] = {c * steps + s, y[c]};
            }
            for (int c = 0; c < 8; ++c) y[c] = mod.mul(y[c], plan.babyStep);
        }
    }
    for (size_t h = 0; h < count; ++h) {
        const uint64_t i = shape.offset + uint64_t{hits[h].s} * shape.g;
        table.forEach(hits[h].y, giants, [&](uint32_t j) { hit(i + uint64_t{j} * shape.m); });
    }
    table.clear(T, giants);
}

}  // namespace FixedK
