// The search of a fixed-k run: the family, the survivors' stride, the step
// costs, the walks and the giant table, set up once per run (or per phase of
// the whole run) and used for every prime; each prime's plan sizes its own
// baby-step giant-step search (BabyGiantSearch.h).  A worker thread keeps a
// copy of its own (WorkerSearch.h).
#pragma once

#include <cstdint>

#include "fixedk/Family.h"
#include "fixedk/PrimeStrikes.h"
#include "fixedk/Stride.h"
#include "fixedk/BabyGiantSearch.h"

namespace FixedK {

struct RunSearch {
    Family family;
    Stride stride;
    StepCosts costs;
    Walks walks;
    GiantTable table;
    bool tiny = false;

    // Chooses the walks and allocates the table for the largest search;
    // false after the message when the memory is not there.
    bool prepare(const Family& f, const Stride& survivors);
    // A copy of another run's search with a table of its own (a worker
    // thread's); false, without a message, when the memory is not there.
    bool prepareLike(const RunSearch& other);
    // Takes the classes that the survivors hold now (the candidates only
    // ever leave, so they stay true for the rest of the run).
    void takeClasses(const SurvivorClasses& held);

    // Searches prime p: hit(position) for every position found below N, in
    // increasing order; false when p was skipped.
    template <typename Hit>
    bool find(uint64_t p, Hit hit) {
        SearchPlan plan;
        return findPlanned(p, planOf(p, plan), hit);
    }
    // The same with p's plan made already (PlanBatch), nullptr when p has
    // none.
    template <typename Hit>
    bool findPlanned(uint64_t p, const SearchPlan* plan, Hit hit) {
        if (plan != nullptr) {
            search(*plan, walks, table, hit);
            return true;
        }
        // A prime of the base divides no number but that of n = 0.
        if (family.nmin != 0 || family.base % p != 0) return false;
        if (family.dividesAtZero(p)) hit(0);
        return true;
    }

    // Searches prime p and strikes what it finds; false when p was skipped.
    bool apply(PrimeStrikes& strikes) {
        SearchPlan plan;
        return applyPlanned(strikes, planOf(static_cast<uint64_t>(strikes.p), plan));
    }
    // The same with the prime's plan made already, nullptr when it has none.
    bool applyPlanned(PrimeStrikes& strikes, const SearchPlan* plan) {
        return findPlanned(static_cast<uint64_t>(strikes.p), plan,
                           [&](uint64_t position) { strikes.strike(position); });
    }

private:
    // p's plan made in plan, or nullptr when p has none.
    const SearchPlan* planOf(uint64_t p, SearchPlan& plan) const {
        return family.plan(p, stride, costs, plan) ? &plan : nullptr;
    }
    bool reserveTable();
    void rememberClasses();
};

// The giant step costs about this many baby steps: a Montgomery product and
// an insertion against a doubling and a gathered load (base 2, stride 1),
// against w - 1 modular additions and that load (other small multipliers w),
// or against a product of the multiplication walk and its load.
StepCosts stepCosts();

}  // namespace FixedK
