// The lanes of each stage are the primes still planned; a stage whose lanes
// hold a modulus at or above IfmaModulusLimit takes the wide routine for all
// of them.
#include "fixedk/PlanBatch.h"

namespace FixedK {
namespace {

// The lane powers of the chains chosen by `chainsOf` for the planned primes
// among `indices`.
template <typename ChainsOf>
void lanePowers(const Walks& walks, SearchPlan* plans, const bool* planned, const uint32_t* indices,
                uint32_t count, ChainsOf chainsOf) {
    const Montgomery::Modulus* mods[PowerLanes];
    PowerChains* chains[PowerLanes];
    uint32_t lanes = 0;
    bool narrow = true;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = indices[k];
        if (!planned[i]) continue;
        mods[lanes] = &plans[i].mod;
        chains[lanes] = &chainsOf(i);
        narrow = narrow && plans[i].mod.p < IfmaModulusLimit;
        ++lanes;
    }
    if (lanes != 0) (narrow ? walks.powers : walks.widePowers)(mods, chains, lanes);
}

}  // namespace

void PlanBatch::finish(const Family& family, const Stride& stride, const StepCosts& costs, const Walks& walks) {
    lanePowers(walks, plans_, planned_, passing_, passed_,
               [this](uint32_t i) -> PowerChains& { return steps_[i].longChains; });
    pieces(walks);
    for (uint32_t k = 0; k < passed_; ++k) {
        const uint32_t i = passing_[k];
        planned_[i] = family.planMiddle(stride, costs, plans_[i], steps_[i]);
    }
    lanePowers(walks, plans_, planned_, passing_, passed_,
               [this](uint32_t i) -> PowerChains& { return steps_[i].shortChains; });
    for (uint32_t k = 0; k < passed_; ++k) {
        const uint32_t i = passing_[k];
        if (planned_[i]) Family::planEnd(steps_[i], plans_[i]);
    }
}

void PlanBatch::pieces(const Walks& walks) {
    // Every piece of every prime is a lane, PowerLanes at a time.
    const Montgomery::Modulus* mods[PowerLanes];
    PowerChains* chains[PowerLanes];
    uint32_t lanes = 0;
    bool narrow = true;
    const auto run = [&] {
        (narrow ? walks.powers : walks.widePowers)(mods, chains, lanes);
        lanes = 0;
        narrow = true;
    };
    for (uint32_t k = 0; k < passed_; ++k) {
        const uint32_t i = passing_[k];
        Family::planPieces(plans_[i].mod, steps_[i]);
        for (uint32_t j = 0; j < steps_[i].pieces.count; ++j) {
            mods[lanes] = &plans_[i].mod;
            chains[lanes] = &steps_[i].pieceChains[j];
            narrow = narrow && plans_[i].mod.p < IfmaModulusLimit;
            if (++lanes == PowerLanes) run();
        }
    }
    if (lanes != 0) run();
}

}  // namespace FixedK
