// The plans of a stretch of consecutive primes, made together: the primes
// that pass the cheap filters (the first stage of a plan) make up the lanes
// of the lane powers, so their long powers (by (p - 1)/d and nmin), then the
// powers of the pieces of their class (one lane per piece of each prime) and
// then their short ones (the search's starting values) are computed side by
// side instead of as one chain of dependent products after another.  Each prime
// gets the plan Family::plan would give it, so the searches that follow find
// the same positions.
#pragma once

#include <cstdint>

#include "fixedk/Family.h"
#include "fixedk/LanePowers.h"
#include "fixedk/BabyGiantSearch.h"
#include "fixedk/Stride.h"

namespace FixedK {

class PlanBatch {
public:
    // Primes taken at most per fill: enough for full lanes where the
    // quadratic-residue test skips half of the primes.
    static constexpr uint32_t MostPrimes = 4 * PowerLanes;

    // Takes primes from next() (0: no more) until PowerLanes of them pass the
    // filters or MostPrimes are taken, and plans them.
    template <typename Next>
    void fill(Next next, const Family& family, const Stride& stride, const StepCosts& costs,
              const Walks& walks) {
        count_ = 0;
        passed_ = 0;
        while (count_ < MostPrimes && passed_ < PowerLanes) {
            const uint64_t p = next();
            if (p == 0) break;
            primes_[count_] = p;
            planned_[count_] = family.planStart(p, stride, plans_[count_], steps_[count_]);
            if (planned_[count_]) passing_[passed_++] = count_;
            ++count_;
        }
        finish(family, stride, costs, walks);
    }

    uint32_t size() const { return count_; }
    uint64_t prime(uint32_t i) const { return primes_[i]; }
    // The plan of the i-th prime, nullptr when it has none.
    const SearchPlan* plan(uint32_t i) const { return planned_[i] ? &plans_[i] : nullptr; }

private:
    // The stages after the filters, for the primes that pass them.
    void finish(const Family& family, const Stride& stride, const StepCosts& costs, const Walks& walks);
    // The pieces' chains of the primes that pass, and their powers.
    void pieces(const Walks& walks);

    uint32_t count_ = 0;
    uint32_t passed_ = 0;
    uint64_t primes_[MostPrimes] = {};
    bool planned_[MostPrimes] = {};
    uint32_t passing_[PowerLanes] = {};
    SearchPlan plans_[MostPrimes];
    PlanSteps steps_[MostPrimes];
};

}  // namespace FixedK
