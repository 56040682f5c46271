// The strike routines, generated from one table of forms per type code.
//
// Positions: B(j+1) = b.B(j) for generalised forms, so r_(j+1) = r_j.b^-1;
// B(j+1) = 2.B(j) for base 2, Doubling and the primorial forms, so r_(j+1) is
// r_j halved mod p.  The stepping and the variant are template arguments, so
// the chosen routine runs straight through its forms.
//
// The tiny variant keeps a number that is p itself: when the first k of a
// form's class gives exactly p, that form's class starts one step later.  Only
// that form moves; the other forms still strike their first k, since p divides
// their numbers there without being equal to them.
#include "fixedn/StrikeRoutines.h"

#include <array>
#include <utility>

#include "core/SieveParams.h"
#include "kernel/ModKernel.h"

namespace {
enum class Kind : uint8_t { Plus1, Minus1, Plus5, Plus7, TwoKPlus3 };

struct Form {
    uint8_t position;
    Kind kind;
};

enum class Step { ByBase, Halve };
enum class Tiny { No, Power, Primorial };

int64_t halve(int64_t r, int64_t p) {
    uint64_t x = static_cast<uint64_t>(r);
    if (x & 1) x += static_cast<uint64_t>(p);  // below 2^64: r < p < 2^63
    return static_cast<int64_t>(x >> 1);
}

// binv: b^-1 mod p (unused when halving).
template <Step S>
int64_t nextPosition(int64_t r, int64_t p, uint64_t binv) {
    if constexpr (S == Step::Halve)
        return halve(r, p);
    else
        return static_cast<int64_t>(ModKernel::mulMod(r, static_cast<int64_t>(binv), static_cast<uint64_t>(p)));
}

// The first k, 1 <= k <= p, of the class of a form; rj is the residue of the
// form's position, r that of position 0.  The products 5r, 7r and 3h are exact
// in 64 bits for every prime below 2^61.
[[gnu::always_inline]] inline int64_t firstMember(Kind kind, int64_t rj, int64_t r, int64_t p) {
    const uint64_t up = static_cast<uint64_t>(p);
    switch (kind) {
    case Kind::Plus1: return p - rj;
    case Kind::Minus1: return rj;
    case Kind::Plus5: return p - static_cast<int64_t>(5 * static_cast<uint64_t>(r) % up);
    case Kind::Plus7: return p - static_cast<int64_t>(7 * static_cast<uint64_t>(r) % up);
    case Kind::TwoKPlus3: {
        uint64_t g = 3 * static_cast<uint64_t>(halve(r, p));
        while (g >= up) g -= up;
        return p - static_cast<int64_t>(g);
    }
    }
    return p;
}

// Tiny numbers: B(j)/k, held exactly up to 2^63 and capped there (a larger
// unit cannot give a number equal to a prime below 2^63).
using Wide = __int128;
constexpr Wide UnitCap = Wide(1) << 63;

template <Tiny T>
Wide tinyUnitZero(const RunContext& run) {
    return T == Tiny::Primorial ? Wide(run.primorialValue) : Wide(run.powerValue);
}

template <Step S>
Wide nextUnit(Wide unit) {
    Wide next = unit * (S == Step::Halve ? 2 : Wide(params.base));
    return next > UnitCap ? UnitCap : next;
}

Wide numberOf(Kind kind, int64_t k, Wide unit) {
    switch (kind) {
    case Kind::Plus1: return k * unit + 1;
    case Kind::Minus1: return k * unit - 1;
    case Kind::Plus5: return k * unit + 5;
    case Kind::Plus7: return k * unit + 7;
    case Kind::TwoKPlus3: return 2 * k * unit + 3;
    }
    return 0;
}

// Hands one class to the strike loop, one step later in tiny mode when its
// first number is p itself.  The loop is read afresh: loops replace themselves.
template <Tiny T>
inline void strikeClass(RunContext& run, Kind kind, int64_t k, Wide unit, int64_t p) {
    if constexpr (T != Tiny::No)
        if (numberOf(kind, k, unit) == p) k += p;
    if (k <= params.rangeMax) run.loop(run, k, p);
}

// The types with a fixed list of forms.
template <std::size_t N>
using FormList = std::array<Form, N>;

template <std::size_t N>
constexpr int topPosition(const FormList<N>& forms) {
    int top = 0;
    for (const Form& form : forms) top = form.position > top ? form.position : top;
    return top;
}

// The residues of positions 0 to Top of a prime.
template <Step S, int Top>
void positionsOf(int64_t r, int64_t p, uint64_t binv, int64_t (&residue)[Top + 1]) {
    residue[0] = r;
    for (int j = 1; j <= Top; ++j) residue[j] = nextPosition<S>(residue[j - 1], p, binv);
}

// f(form, index) for every form, unrolled, so that each form's kind is a
// constant: no switch at run time.
template <const auto& Forms, typename F>
inline void eachForm(F f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(Forms[I], I), ...);
    }(std::make_index_sequence<Forms.size()>{});
}

template <const auto& Forms, Step S, Tiny T>
void listRoutine(RunContext& run, int64_t& prime, int64_t r, uint64_t binv) {
    const int64_t p = prime;
    constexpr int top = topPosition(Forms);
    int64_t residue[top + 1] = {};
    Wide unit[top + 1] = {};
    positionsOf<S, top>(r, p, binv, residue);
    if constexpr (T != Tiny::No) {
        unit[0] = tinyUnitZero<T>(run);
        for (int j = 1; j <= top; ++j) unit[j] = nextUnit<S>(unit[j - 1]);
    }
    eachForm<Forms>([&](const Form& form, std::size_t) {
        strikeClass<T>(run, form.kind, firstMember(form.kind, residue[form.position], r, p),
                       T == Tiny::No ? 0 : unit[form.position], p);
    });
}

// The chains: chainLength positions with the same signs.
template <bool Plus, bool Minus, Step S, Tiny T>
void chainRoutine(RunContext& run, int64_t& prime, int64_t r, uint64_t binv) {
    const int64_t p = prime;
    const int32_t length = params.chainLength;
    int64_t rj = r;
    Wide unit = T == Tiny::No ? 0 : tinyUnitZero<T>(run);
    for (int32_t j = 0; j < length; ++j) {
        if (j > 0) {
            rj = nextPosition<S>(rj, p, binv);
            if constexpr (T != Tiny::No) unit = nextUnit<S>(unit);
        }
        if constexpr (Plus) strikeClass<T>(run, Kind::Plus1, p - rj, unit, p);
        if constexpr (Minus) strikeClass<T>(run, Kind::Minus1, rj, unit, p);
    }
}

// The first k of every class of the normal routines, for a stretch of
// primes, written instead of struck (the split sweep strikes them part by
// part, the worker windows keep the primes that strike); 0 marks a class with
// no k in the range, and every class of a prime whose residue is 0 (it
// divides b or N: the routines strike nothing).  binv[i] is b^-1 mod
// primes[i] (read when stepping by the base).
int64_t inRange(int64_t k) { return k <= params.rangeMax ? k : 0; }

template <const auto& Forms, Step S>
void listClasses(const uint64_t* primes, const uint64_t* r, const uint64_t* binv, size_t count, int64_t* k) {
    constexpr int top = topPosition(Forms);
    for (size_t i = 0; i < count; ++i, k += Forms.size()) {
        const auto p = static_cast<int64_t>(primes[i]);
        if (r[i] == 0) {
            for (size_t j = 0; j < Forms.size(); ++j) k[j] = 0;
            continue;
        }
        int64_t residue[top + 1] = {};
        positionsOf<S, top>(static_cast<int64_t>(r[i]), p, S == Step::Halve ? 0 : binv[i], residue);
        eachForm<Forms>([&](const Form& form, std::size_t j) {
            k[j] = inRange(firstMember(form.kind, residue[form.position], residue[0], p));
        });
    }
}

template <bool Plus, bool Minus, Step S>
void chainClasses(const uint64_t* primes, const uint64_t* r, const uint64_t* binv, size_t count, int64_t* k) {
    const int32_t length = params.chainLength;
    for (size_t i = 0; i < count; ++i) {
        const auto p = static_cast<int64_t>(primes[i]);
        auto rj = static_cast<int64_t>(r[i]);
        for (int32_t j = 0; j < length; ++j) {
            if (j > 0) rj = nextPosition<S>(rj, p, S == Step::Halve ? 0 : binv[i]);
            if constexpr (Plus) *k++ = rj == 0 ? 0 : inRange(p - rj);
            if constexpr (Minus) *k++ = inRange(rj);
        }
    }
}

// The progressions: the residue is the first k itself.
void progressionClasses(const uint64_t*, const uint64_t* r, const uint64_t*, size_t count, int64_t* k) {
    for (size_t i = 0; i < count; ++i) k[i] = inRange(static_cast<int64_t>(r[i]));
}

// b^n+2k-c (c = 2 for an odd base, else 1): r is the first k itself.
template <Tiny T>
void progressionRoutine(RunContext& run, int64_t& prime, int64_t r, uint64_t) {
    const int64_t p = prime;
    int64_t k = r;
    if constexpr (T != Tiny::No) {
        Wide c = (T == Tiny::Power && (params.base & 1)) ? 2 : 1;
        if (tinyUnitZero<T>(run) + 2 * Wide(k) - c == p) k += p;
    }
    if (k <= params.rangeMax) run.loop(run, k, p);
}

// The five variants of one shape, in the order select() indexes them.
using Variants = std::array<StrikeRoutine, 5>;

template <template <Step, Tiny> class Shape>
constexpr Variants variantsOf() {
    return {Shape<Step::ByBase, Tiny::No>::routine, Shape<Step::Halve, Tiny::No>::routine,
            Shape<Step::ByBase, Tiny::Power>::routine, Shape<Step::Halve, Tiny::Power>::routine,
            Shape<Step::Halve, Tiny::Primorial>::routine};
}

using K = Kind;
constexpr FormList<1> plusForms{{{0, K::Plus1}}};
constexpr FormList<1> minusForms{{{0, K::Minus1}}};
constexpr FormList<2> twinForms{{{0, K::Minus1}, {0, K::Plus1}}};
constexpr FormList<2> sgForms{{{0, K::Minus1}, {1, K::Minus1}}};
constexpr FormList<2> ccForms{{{0, K::Plus1}, {1, K::Plus1}}};
constexpr FormList<4> biTwinForms{{{0, K::Minus1}, {0, K::Plus1}, {1, K::Minus1}, {1, K::Plus1}}};
constexpr FormList<3> twinSgForms{{{0, K::Minus1}, {0, K::Plus1}, {1, K::Minus1}}};
constexpr FormList<3> twinCcForms{{{0, K::Minus1}, {0, K::Plus1}, {1, K::Plus1}}};
constexpr FormList<4> lpForms{{{0, K::Plus1}, {1, K::Plus1}, {1, K::Minus1}, {2, K::Plus1}}};
constexpr FormList<4> lmForms{{{0, K::Minus1}, {1, K::Plus1}, {1, K::Minus1}, {2, K::Minus1}}};
constexpr FormList<3> tripletForms{{{0, K::Minus1}, {0, K::Plus1}, {0, K::Plus5}}};
constexpr FormList<4> quadrupletForms{
    {{0, K::Minus1}, {0, K::Plus1}, {0, K::Plus5}, {0, K::Plus7}}};
constexpr FormList<2> sgThreeForms{{{0, K::Plus1}, {0, K::TwoKPlus3}}};

template <const auto& Forms>
struct ListShape {
    template <Step S, Tiny T>
    struct Of {
        static constexpr StrikeRoutine routine = listRoutine<Forms, S, T>;
    };
};

template <bool Plus, bool Minus>
struct ChainShape {
    template <Step S, Tiny T>
    struct Of {
        static constexpr StrikeRoutine routine = chainRoutine<Plus, Minus, S, T>;
    };
};

template <Step, Tiny T>
struct ProgressionShape {
    static constexpr StrikeRoutine routine = progressionRoutine<T>;
};

// The classes routines of a type (stepping by the base, halving) and how
// many classes they write: `fixed`, plus `perLink` for every link of a chain.
struct ClassList {
    StrikeRoutines::ClassesRoutine byBase = nullptr;
    StrikeRoutines::ClassesRoutine halving = nullptr;
    int fixed = 0;
    int perLink = 0;
};

template <const auto& Forms>
constexpr ClassList listOf() {
    return {listClasses<Forms, Step::ByBase>, listClasses<Forms, Step::Halve>, static_cast<int>(Forms.size()), 0};
}
template <bool Plus, bool Minus>
constexpr ClassList chainOf() {
    return {chainClasses<Plus, Minus, Step::ByBase>, chainClasses<Plus, Minus, Step::Halve>, 0,
            int{Plus} + int{Minus}};
}
constexpr ClassList progressionOf() { return {progressionClasses, progressionClasses, 1, 0}; }

struct Entry {
    SieveMode code;
    Variants variants;
    ClassList classes;
};

const std::array<Entry, 17> table{{
    {0x1, variantsOf<ListShape<plusForms>::Of>(), listOf<plusForms>()},
    {0x2, variantsOf<ListShape<minusForms>::Of>(), listOf<minusForms>()},
    {0x3, variantsOf<ListShape<twinForms>::Of>(), listOf<twinForms>()},
    {0xA, variantsOf<ListShape<sgForms>::Of>(), listOf<sgForms>()},
    {0x5, variantsOf<ListShape<ccForms>::Of>(), listOf<ccForms>()},
    {0xF, variantsOf<ListShape<biTwinForms>::Of>(), listOf<biTwinForms>()},
    {0xB, variantsOf<ListShape<twinSgForms>::Of>(), listOf<twinSgForms>()},
    {0x7, variantsOf<ListShape<twinCcForms>::Of>(), listOf<twinCcForms>()},
    {0x1D, variantsOf<ListShape<lpForms>::Of>(), listOf<lpForms>()},
    {0x2E, variantsOf<ListShape<lmForms>::Of>(), listOf<lmForms>()},
    {0x2A, variantsOf<ChainShape<false, true>::Of>(), chainOf<false, true>()},
    {0x15, variantsOf<ChainShape<true, false>::Of>(), chainOf<true, false>()},
    {0x3F, variantsOf<ChainShape<true, true>::Of>(), chainOf<true, true>()},
    {0x200, variantsOf<ProgressionShape>(), progressionOf()},
    {0x83, variantsOf<ListShape<tripletForms>::Of>(), listOf<tripletForms>()},
    {0x883, variantsOf<ListShape<quadrupletForms>::Of>(), listOf<quadrupletForms>()},
    {0x1001, variantsOf<ListShape<sgThreeForms>::Of>(), listOf<sgThreeForms>()},
}};

const Entry* entryOf(SieveMode code) {
    if (code == 0x101) code = 0x1;
    if (code == 0x102) code = 0x2;
    for (const Entry& entry : table)
        if (entry.code == code) return &entry;
    return nullptr;
}
}  // namespace

namespace StrikeRoutines {
StrikeRoutine select(SieveMode mode, uint32_t base, bool tiny) {
    SieveMode code = modeCode(mode);
    const Entry* entry = entryOf(code);
    if (!entry) return nullptr;
    bool primorial = (mode & Mode::Primorial) != 0;
    bool halve = base == 2 || primorial || (mode & Mode::Doubling);
    // The fixed-k codes only ever use the normal routines.
    if (code == 0x101 || code == 0x102) tiny = false;
    if (!tiny) return entry->variants[halve ? 1 : 0];
    if (primorial) return entry->variants[4];
    return entry->variants[halve ? 3 : 2];
}

Classes classesOf(StrikeRoutine routine, SieveMode mode) {
    const SieveMode code = modeCode(mode);
    const Entry* entry = entryOf(code);
    if (entry == nullptr || routine == nullptr) return {};
    const ClassList& list = entry->classes;
    // The progressions' two normal variants are one routine.
    const ClassesRoutine classes =
        routine == entry->variants[1] ? list.halving : routine == entry->variants[0] ? list.byBase : nullptr;
    if (classes == nullptr) return {};
    return {classes, list.fixed + list.perLink * params.chainLength};
}

bool isNormalRoutineOf(StrikeRoutine routine, SieveMode code) {
    const Entry* entry = entryOf(code);
    return entry && routine && (routine == entry->variants[0] || routine == entry->variants[1]);
}
}  // namespace StrikeRoutines
