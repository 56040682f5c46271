// The residue routines of the fixed-n driver, all built on one pattern: fetch
// a block (the driver's prime and the primes after it, below the run's
// limit), compute the residues of the block (a pure function of the block's
// primes and the run's constants), then strike each prime in order through
// routines.strike.  Only the strike step touches the store and BaseInverse.
#include "fixedn/ResidueMembers.h"

#include <vector>

#include "core/SieveParams.h"
#include "core/RunValues.h"
#include "fixedn/StrikeRoutines.h"
#include "fixedn/SieveRunFeed.h"
#include "kernel/InverseTable.h"
#include "kernel/ModKernel.h"
#include "kernel/PrimeWindows.h"
#include "kernel/ResidueBlock.h"

namespace ResidueMembers {
namespace {

constexpr int W = ResidueBlock::Width;

// The constants of the run that the residues depend on.
struct RunConstants {
    uint32_t n = 1;
    uint32_t base = 2;
    BaseBatch::Factors factors;  // the primorial, packed for every path
    const uint32_t* table = nullptr;
    uint64_t tableLimit = 0;
};
RunConstants run;

struct Block {
    int64_t primes[W];
    uint64_t r[W];
    uint64_t binv[W];
    int count = 0;
    const uint64_t* moduli() const { return reinterpret_cast<const uint64_t*>(primes); }
};

void fetch(int64_t p, Block& b) {
    b.primes[0] = p;
    b.count = 1 + SieveRunFeed::take(b.primes + 1, W - 1, runValues.fetchLimit);
}

// A residue of 0 means the prime has none (it divides b or N, or a composite
// modulus failed its check): nothing is struck.
void strike(Block& b) {
    const StrikeRoutine routine = routines.strike;
    for (int i = 0; i < b.count; ++i)
        if (b.r[i] != 0) routine(b.primes[i], static_cast<int64_t>(b.r[i]));
}
void strikeWithInverse(Block& b) {
    const StrikeRoutine routine = routines.strike;
    for (int i = 0; i < b.count; ++i) {
        if (b.r[i] == 0) continue;
        BaseInverse = b.binv[i];
        routine(b.primes[i], static_cast<int64_t>(b.r[i]));
    }
}

void base2(int64_t& p, Block& b) {
    fetch(p, b);
    ResidueBlock::invPow2(b.moduli(), b.r, b.count, run.n);
    strike(b);
}
// The strike routines of k.b^n+1 (class p - r), k.b^n-1 (class r) and the
// twins (r, then p - r), done in place for a block whose residues are in
// (a residue of 0: p divides b, nothing to strike).  The loop is read at
// every class: the strike loops replace themselves as p grows.
enum class Classes { Plus, Minus, Twin };
template <Classes kind>
void strikeClasses(const Block& b) {
    const int64_t rangeMax = params.rangeMax;
    for (int i = 0; i < b.count; ++i) {
        const int64_t q = b.primes[i], r = static_cast<int64_t>(b.r[i]);
        if (r == 0) continue;
        if (kind != Classes::Plus && r <= rangeMax) routines.loop(r, q);
        if (kind != Classes::Minus && q - r <= rangeMax) routines.loop(q - r, q);
    }
}
template <Classes kind>
void base2Direct(int64_t& p) {
    Block b;
    fetch(p, b);
    ResidueBlock::invPow2(b.moduli(), b.r, b.count, run.n);
    strikeClasses<kind>(b);
}
// Any other base: the kernel takes the table or the Fermat route prime by
// prime, so one member serves the whole run.
template <Classes kind>
void baseDirect(int64_t& p) {
    Block b;
    fetch(p, b);
    ResidueBlock::baseInverse(b.moduli(), b.r, b.binv, b.count, run.base, run.n, run.table, run.tableLimit);
    strikeClasses<kind>(b);
}

void progression2(int64_t& p, Block& b) {
    fetch(p, b);
    ResidueBlock::halfOneMinusPow2(b.moduli(), b.r, b.count, run.n);
    strike(b);
}
void baseGeneral(int64_t& p, Block& b, const uint32_t* table) {
    fetch(p, b);
    ResidueBlock::baseInverse(b.moduli(), b.r, b.binv, b.count, run.base, run.n, table,
                              run.tableLimit);
    strikeWithInverse(b);
}
void primorial(int64_t& p, Block& b, bool progression) {
    fetch(p, b);
    ResidueBlock::productMod(b.moduli(), b.r, b.count, run.factors);
    if (progression)
        ResidueBlock::primorialProgression(b.moduli(), b.r, b.count);
    else
        ResidueBlock::primorialInverse(b.moduli(), b.r, b.count);
    strike(b);
}

// The residues of a stretch of primes, in blocks of W like the routines (the
// split sweep's, and the workers').
void invPow2Residues(const uint64_t* primes, size_t count, uint64_t* r) {
    for (size_t at = 0; at < count; at += W)
        ResidueBlock::invPow2(primes + at, r + at, static_cast<int>(count - at < W ? count - at : W), run.n);
}

// The threaded forms of k.2^n+1, k.2^n-1 and the twins: the workers keep
// only the primes whose class falls in the range (above it, about one in
// p/rangeMax), so their windows can be long.  A stretch of primes goes
// through the same block computation in blocks of W, so every residue
// equals the routine's own.  The other forms have none: every prime of
// theirs strikes, so their events would fill short windows; below 10^9 on
// a bitmap all base-2 forms share the strikes among the threads instead.
template <bool (*keeps)(uint64_t p, uint64_t r)>
void workOf(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    uint64_t r[W];
    for (size_t at = 0; at < count; at += W) {
        const size_t n = count - at < W ? count - at : W;
        invPow2Residues(primes + at, n, r);
        for (size_t i = 0; i < n; ++i)
            if (keeps(primes[at + i], r[i])) out.events.push_back({primes[at + i], first + at + i, r[i], 0});
    }
}
bool plusStrikes(uint64_t p, uint64_t r) { return p - r <= static_cast<uint64_t>(params.rangeMax); }
bool minusStrikes(uint64_t, uint64_t r) { return r <= static_cast<uint64_t>(params.rangeMax); }
bool twinStrikes(uint64_t p, uint64_t r) { return plusStrikes(p, r) || minusStrikes(p, r); }

template <Classes kind>
void applyClasses(const PrimeWindows::Event& e, const PrimeWindows::Window&) {
    const int64_t q = static_cast<int64_t>(e.p), r = static_cast<int64_t>(e.a);
    const int64_t rangeMax = params.rangeMax;
    if (kind != Classes::Plus && r <= rangeMax) routines.loop(r, q);
    if (kind != Classes::Minus && q - r <= rangeMax) routines.loop(q - r, q);
}

ThreadedForm formOf(PrimeWindows::Work work, PrimeWindows::Apply apply, double share) {
    ThreadedForm form;
    form.work = work;
    form.apply = apply;
    form.share = share;
    form.width = W;
    return form;
}

}  // namespace

void Base2Residue(int64_t& p) {
    Block b;
    base2(p, b);
}
void Base2PlusResidue(int64_t& p) { base2Direct<Classes::Plus>(p); }
void Base2MinusResidue(int64_t& p) { base2Direct<Classes::Minus>(p); }
void Base2TwinResidue(int64_t& p) { base2Direct<Classes::Twin>(p); }
void BasePlusResidue(int64_t& p) { baseDirect<Classes::Plus>(p); }
void BaseMinusResidue(int64_t& p) { baseDirect<Classes::Minus>(p); }
void BaseTwinResidue(int64_t& p) { baseDirect<Classes::Twin>(p); }

void Progression2Residue(int64_t& p) {
    Block b;
    progression2(p, b);
}
void ProgressionBaseResidue(int64_t& p) {
    Block b;
    fetch(p, b);
    ResidueBlock::halfOneMinusPowBase(b.moduli(), b.r, b.count, run.base, run.n);
    strike(b);
}
void BaseTableResidue(int64_t& p) {
    if (static_cast<uint64_t>(p) > run.tableLimit) {
        routines.residue = BaseFermatResidue;
        BaseFermatResidue(p);
        return;
    }
    Block b;
    baseGeneral(p, b, run.table);
}
void BaseFermatResidue(int64_t& p) {
    Block b;
    baseGeneral(p, b, nullptr);
}
void PrimorialResidue(int64_t& p) {
    Block b;
    primorial(p, b, false);
}
void PrimorialProgressionResidue(int64_t& p) {
    Block b;
    primorial(p, b, true);
}

namespace {
// The base-2 routine of the strike routine; k.2^n+1, k.2^n-1 and the twins
// come with their worker threads' form.
ResidueRoutine base2Routine(StrikeRoutine strike, ThreadedForm& threaded) {
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x1)) {
        threaded = formOf(workOf<plusStrikes>, applyClasses<Classes::Plus>, 1);
        return Base2PlusResidue;
    }
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x2)) {
        threaded = formOf(workOf<minusStrikes>, applyClasses<Classes::Minus>, 1);
        return Base2MinusResidue;
    }
    if (StrikeRoutines::isNormalRoutineOf(strike, 0x3)) {
        threaded = formOf(workOf<twinStrikes>, applyClasses<Classes::Twin>, 2);
        return Base2TwinResidue;
    }
    return Base2Residue;
}
}  // namespace

ResidueRoutine choose(SieveMode mode, uint32_t base, uint32_t n, StrikeRoutine strike,
                      ThreadedForm& threaded) {
    threaded = ThreadedForm{};
    run.n = n;
    run.base = base;
    run.table = nullptr;
    run.tableLimit = 0;
    const bool progression = (mode & Mode::Progression) != 0;
    if (mode & Mode::Primorial) {
        run.factors = BaseBatch::pack(ModKernel::primorialPrimes(n, mode));
        return progression ? PrimorialProgressionResidue : PrimorialResidue;
    }
    if (base != 2) {
        if (progression) return ProgressionBaseResidue;
        const bool tabled = InverseTable::build(base);
        if (tabled) {
            run.table = InverseTable::entries().data();
            run.tableLimit = InverseTable::tableLimit(base);
        }
        if (StrikeRoutines::isNormalRoutineOf(strike, 0x1)) return BasePlusResidue;
        if (StrikeRoutines::isNormalRoutineOf(strike, 0x2)) return BaseMinusResidue;
        if (StrikeRoutines::isNormalRoutineOf(strike, 0x3)) return BaseTwinResidue;
        return tabled ? BaseTableResidue : BaseFermatResidue;
    }
    if (progression) return Progression2Residue;
    const ResidueRoutine routine = base2Routine(strike, threaded);
    const StrikeRoutines::Classes classes = StrikeRoutines::classesOf(strike, mode);
    if (classes.classes != nullptr) {
        threaded.residues = invPow2Residues;
        threaded.classes = classes.classes;
        threaded.classCount = classes.count;
    }
    return routine;
}

}  // namespace ResidueMembers
