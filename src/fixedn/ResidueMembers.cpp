// The residue routines of the fixed-n driver, all built on one pattern: fetch
// a block (the driver's prime and the primes after it, below the run's
// limit), compute the residues of the block (a pure function of the block's
// primes and the run's constants), then strike each prime in order through
// the run's strike routine.  Only the strike step touches the store.
#include "fixedn/ResidueMembers.h"

#include <vector>

#include "core/SieveParams.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeRoutines.h"
#include "fixedn/SieveRunFeed.h"
#include "kernel/InverseTable.h"
#include "kernel/ModKernel.h"
#include "kernel/PrimeWindows.h"
#include "kernel/ResidueBlock.h"

namespace ResidueMembers {
namespace {

constexpr int W = ResidueBlock::Width;

// The residues of one block of at most W primes: r, and binv = b^-1 where the
// family has it (the forms of a general base; left alone otherwise).
using BlockResidues = void (*)(const uint64_t* p, uint64_t* r, uint64_t* binv, int count);

// The constants of the run that the residues depend on.
struct RunConstants {
    uint32_t n = 1;
    uint32_t base = 2;
    BaseBatch::Factors factors;  // the primorial, packed for every path
    const uint32_t* table = nullptr;
    uint64_t tableLimit = 0;
    BlockResidues residues = nullptr;
    // The classes of the normal strike routine, which tell the workers which
    // primes strike (the tiny routines only ever move a class up).
    StrikeRoutines::Classes filter;
};
RunConstants constants;

// The block residues of every family.
void pow2Block(const uint64_t* p, uint64_t* r, uint64_t*, int count) { ResidueBlock::invPow2(p, r, count, constants.n); }
void baseBlock(const uint64_t* p, uint64_t* r, uint64_t* binv, int count) {
    ResidueBlock::baseInverse(p, r, binv, count, constants.base, constants.n, constants.table, constants.tableLimit);
}
void progressionBlock(const uint64_t* p, uint64_t* r, uint64_t*, int count) {
    ResidueBlock::halfOneMinusPowBase(p, r, count, constants.base, constants.n);
}
void primorialBlock(const uint64_t* p, uint64_t* r, uint64_t*, int count) {
    ResidueBlock::productMod(p, r, count, constants.factors);
    ResidueBlock::primorialInverse(p, r, count);
}
void primorialProgressionBlock(const uint64_t* p, uint64_t* r, uint64_t*, int count) {
    ResidueBlock::productMod(p, r, count, constants.factors);
    ResidueBlock::primorialProgression(p, r, count);
}

struct Block {
    int64_t primes[W];
    uint64_t r[W];
    uint64_t binv[W];
    int count = 0;
    const uint64_t* moduli() const { return reinterpret_cast<const uint64_t*>(primes); }
};

void fetch(const RunContext& run, int64_t p, Block& b) {
    b.primes[0] = p;
    b.count = 1 + SieveRunFeed::take(b.primes + 1, W - 1, run.fetchLimit);
}

// Strikes the primes of a block in order through strikeOne(i); a block that
// reaches the strike loop's hand-over point hands over before the prime that
// reaches it (one test per block otherwise).
template <typename StrikeOne>
inline void strikeInOrder(RunContext& run, const Block& b, StrikeOne strikeOne) {
    if (b.primes[b.count - 1] >= run.handOverAt) [[unlikely]] {
        for (int i = 0; i < b.count; ++i) {
            StrikeLoops::reach(run, b.primes[i]);
            strikeOne(i);
        }
        return;
    }
    for (int i = 0; i < b.count; ++i) strikeOne(i);
}

// A residue of 0 means the prime has none (it divides b or N, or a composite
// modulus failed its check): nothing is struck.  The forms of a general base
// that step by the base hand the strike routine b^-1 with the residue.
template <bool WithInverse>
void strike(RunContext& run, const Block& b) {
    const StrikeRoutine routine = run.strike;
    strikeInOrder(run, b, [&run, &b, routine](int i) {
        if (b.r[i] == 0) return;
        int64_t p = b.primes[i];
        routine(run, p, static_cast<int64_t>(b.r[i]), WithInverse ? b.binv[i] : 0);
    });
}
template <BlockResidues Residues, bool WithInverse>
void throughStrike(RunContext& run, int64_t& p) {
    Block b;
    fetch(run, p, b);
    Residues(b.moduli(), b.r, b.binv, b.count);
    strike<WithInverse>(run, b);
}

// The strike routines of k.b^n+1 (class p - r), k.b^n-1 (class r) and the
// twins (r, then p - r), done in place for a block whose residues are in
// (a residue of 0: p divides b, nothing to strike).  The loop is read at
// every class: the multi-form loop may install the single-form one.
enum class Classes { Plus, Minus, Twin };
template <Classes kind>
inline void strikeClassesOf(RunContext& run, int64_t q, int64_t r) {
    const int64_t rangeMax = params.rangeMax;
    if (kind != Classes::Plus && r <= rangeMax) run.loop(run, r, q);
    if (kind != Classes::Minus && q - r <= rangeMax) run.loop(run, q - r, q);
}
template <BlockResidues Residues, Classes kind>
void direct(RunContext& run, int64_t& p) {
    Block b;
    fetch(run, p, b);
    Residues(b.moduli(), b.r, b.binv, b.count);
    strikeInOrder(run, b, [&run, &b](int i) {
        if (b.r[i] != 0) strikeClassesOf<kind>(run, b.primes[i], static_cast<int64_t>(b.r[i]));
    });
}

// The residues of a stretch of primes, in blocks of W like the routines (the
// split sweep's, and the workers').
void stretchResidues(const uint64_t* primes, size_t count, uint64_t* r, uint64_t* binv) {
    const BlockResidues residues = constants.residues;
    for (size_t at = 0; at < count; at += W)
        residues(primes + at, r + at, binv + at, static_cast<int>(count - at < W ? count - at : W));
}

// The worker windows.  k.b^n+1, k.b^n-1 and the twins keep only the primes
// whose class falls in the range (above it, about one in p/rangeMax), and
// the sieve thread hands those classes straight to the strike loop.  Every
// other form keeps the primes with a class in the range by the classes of
// its normal routine, and the sieve thread strikes them through the run's
// strike routine with b^-1 from the event, as one thread does.  A stretch
// goes through the same block computation, so every residue equals the
// routine's own.
template <bool (*keeps)(uint64_t p, uint64_t r)>
void workOf(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    uint64_t r[W], binv[W];
    for (size_t at = 0; at < count; at += W) {
        const size_t n = count - at < W ? count - at : W;
        stretchResidues(primes + at, n, r, binv);
        for (size_t i = 0; i < n; ++i)
            if (keeps(primes[at + i], r[i])) out.events.push_back({primes[at + i], first + at + i, r[i], 0});
    }
}
bool plusStrikes(uint64_t p, uint64_t r) { return r != 0 && p - r <= static_cast<uint64_t>(params.rangeMax); }
bool minusStrikes(uint64_t, uint64_t r) { return r != 0 && r <= static_cast<uint64_t>(params.rangeMax); }
bool twinStrikes(uint64_t p, uint64_t r) { return plusStrikes(p, r) || minusStrikes(p, r); }

template <Classes kind>
void applyClasses(RunContext& run, const PrimeWindows::Event& e, const PrimeWindows::Window&) {
    StrikeLoops::reach(run, static_cast<int64_t>(e.p));
    strikeClassesOf<kind>(run, static_cast<int64_t>(e.p), static_cast<int64_t>(e.a));
}

void workByClasses(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    uint64_t r[W], binv[W];
    const auto classes = static_cast<size_t>(constants.filter.count);
    thread_local std::vector<int64_t> k;
    k.resize(W * classes);
    for (size_t at = 0; at < count; at += W) {
        const size_t n = count - at < W ? count - at : W;
        stretchResidues(primes + at, n, r, binv);
        constants.filter.classes(primes + at, r, binv, n, k.data());
        for (size_t i = 0; i < n; ++i) {
            if (r[i] == 0) continue;
            bool strikes = false;
            for (size_t c = 0; c < classes; ++c) strikes |= k[i * classes + c] != 0;
            if (strikes) out.events.push_back({primes[at + i], first + at + i, r[i], binv[i]});
        }
    }
}
void applyStrike(RunContext& run, const PrimeWindows::Event& e, const PrimeWindows::Window&) {
    auto p = static_cast<int64_t>(e.p);
    StrikeLoops::reach(run, p);
    run.strike(run, p, static_cast<int64_t>(e.a), e.b);
}

}  // namespace

void Base2Residue(RunContext& run, int64_t& p) { throughStrike<pow2Block, false>(run, p); }
void Base2PlusResidue(RunContext& run, int64_t& p) { direct<pow2Block, Classes::Plus>(run, p); }
void Base2MinusResidue(RunContext& run, int64_t& p) { direct<pow2Block, Classes::Minus>(run, p); }
void Base2TwinResidue(RunContext& run, int64_t& p) { direct<pow2Block, Classes::Twin>(run, p); }
// Any other base: the kernel takes the table or the Fermat route prime by
// prime, so one member serves the whole run.
void BasePlusResidue(RunContext& run, int64_t& p) { direct<baseBlock, Classes::Plus>(run, p); }
void BaseMinusResidue(RunContext& run, int64_t& p) { direct<baseBlock, Classes::Minus>(run, p); }
void BaseTwinResidue(RunContext& run, int64_t& p) { direct<baseBlock, Classes::Twin>(run, p); }
void Progression2Residue(RunContext& run, int64_t& p) { throughStrike<progressionBlock, false>(run, p); }
void ProgressionBaseResidue(RunContext& run, int64_t& p) { throughStrike<progressionBlock, false>(run, p); }
void BaseResidue(RunContext& run, int64_t& p) { throughStrike<baseBlock, true>(run, p); }
void PrimorialResidue(RunContext& run, int64_t& p) { throughStrike<primorialBlock, false>(run, p); }
void PrimorialProgressionResidue(RunContext& run, int64_t& p) { throughStrike<primorialProgressionBlock, false>(run, p); }

namespace {
// The worker windows of the run and, for a normal strike routine, the
// classes of the split sweep.
ThreadedForm threadedOf(SieveMode mode, uint32_t base, StrikeRoutine strike) {
    ThreadedForm form;
    form.width = W;
    form.residues = stretchResidues;
    const auto light = [&form](PrimeWindows::Work work, PrimeWindows::Apply apply, double share) {
        form.work = work;
        form.apply = apply;
        form.share = share;
        form.lightEvents = true;
    };
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x1)) {
        light(workOf<plusStrikes>, applyClasses<Classes::Plus>, 1);
    } else if (StrikeRoutines::isNormalRoutineOf(strike, 0x2)) {
        light(workOf<minusStrikes>, applyClasses<Classes::Minus>, 1);
    } else if (StrikeRoutines::isNormalRoutineOf(strike, 0x3)) {
        light(workOf<twinStrikes>, applyClasses<Classes::Twin>, 2);
    } else {
        constants.filter = StrikeRoutines::classesOf(StrikeRoutines::select(mode, base, false), mode);
        if (constants.filter.classes != nullptr) {
            form.work = workByClasses;
            form.apply = applyStrike;
            form.share = constants.filter.count;
        }
    }
    const StrikeRoutines::Classes classes = StrikeRoutines::classesOf(strike, mode);
    if (classes.classes != nullptr) {
        form.classes = classes.classes;
        form.classCount = classes.count;
    }
    return form;
}

// The routine for a base other than 2 and the strike routine.
ResidueRoutine baseRoutine(uint32_t base, StrikeRoutine strike) {
    const bool tabled = InverseTable::build(base);
    if (tabled) {
        constants.table = InverseTable::entries().data();
        constants.tableLimit = InverseTable::tableLimit(base);
    }
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x1)) return BasePlusResidue;
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x2)) return BaseMinusResidue;
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x3)) return BaseTwinResidue;
    return BaseResidue;
}
ResidueRoutine base2Routine(StrikeRoutine strike) {
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x1)) return Base2PlusResidue;
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x2)) return Base2MinusResidue;
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x3)) return Base2TwinResidue;
    return Base2Residue;
}
}  // namespace

ResidueRoutine choose(SieveMode mode, uint32_t base, uint32_t n, StrikeRoutine strike,
                      ThreadedForm& threaded) {
    constants = RunConstants{};
    constants.n = n;
    constants.base = base;
    const bool progression = (mode & Mode::Progression) != 0;
    ResidueRoutine routine;
    if (mode & Mode::Primorial) {
        constants.factors = BaseBatch::pack(ModKernel::primorialPrimes(n, mode));
        routine = progression ? PrimorialProgressionResidue : PrimorialResidue;
        constants.residues = progression ? primorialProgressionBlock : primorialBlock;
    } else if (progression) {
        routine = base == 2 ? Progression2Residue : ProgressionBaseResidue;
        constants.residues = progressionBlock;
    } else if (base != 2) {
        routine = baseRoutine(base, strike);
        constants.residues = baseBlock;
    } else {
        routine = base2Routine(strike);
        constants.residues = pow2Block;
    }
    threaded = threadedOf(mode, base, strike);
    return routine;
}

}  // namespace ResidueMembers
