// The lanes of each stage are the primes still planned; a stage whose lanes
// hold a modulus at or above NarrowModulusLimit takes the wide routine for all
// of them.
#include "fixedk/PlanBatch.h"

namespace FixedK {
namespace {

// Chains gathered into lanes, run PowerLanes at a time: through the narrow
// routine while every modulus is below NarrowModulusLimit, else the wide one.
class LaneGroup {
public:
    explicit LaneGroup(const Walks& walks) : walks_(walks) {}
    void add(const Montgomery::Modulus& mod, PowerChains& chains) {
        mods_[lanes_] = &mod;
        chains_[lanes_] = &chains;
        narrow_ = narrow_ && mod.p < NarrowModulusLimit;
        if (++lanes_ == PowerLanes) run();
    }
    void run() {
        if (lanes_ != 0) (narrow_ ? walks_.powers : walks_.widePowers)(mods_, chains_, lanes_);
        lanes_ = 0;
        narrow_ = true;
    }

private:
    const Walks& walks_;
    const Montgomery::Modulus* mods_[PowerLanes];
    PowerChains* chains_[PowerLanes];
    uint32_t lanes_ = 0;
    bool narrow_ = true;
};

// The lane powers of the chains chosen by `chainsOf` for the planned primes
// among `indices`.
template <typename ChainsOf>
void lanePowers(const Walks& walks, SearchPlan* plans, const bool* planned, const uint32_t* indices,
                uint32_t count, ChainsOf chainsOf) {
    LaneGroup group(walks);
    for (uint32_t k = 0; k < count; ++k)
        if (planned[indices[k]]) group.add(plans[indices[k]].mod, chainsOf(indices[k]));
    group.run();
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
    // Every piece of every prime is a lane.
    LaneGroup group(walks);
    for (uint32_t k = 0; k < passed_; ++k) {
        const uint32_t i = passing_[k];
        Family::planPieces(plans_[i].mod, steps_[i]);
        for (uint32_t j = 0; j < steps_[i].pieces.count; ++j) group.add(plans_[i].mod, steps_[i].pieceChains[j]);
    }
    group.run();
}

}  // namespace FixedK
