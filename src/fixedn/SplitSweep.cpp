// A round is two jobs of the crew: the residue job (each thread the
// residues and classes of a share of the round's primes, the members of
// long steps listed under the part they fall in), then the strike job (each
// thread every class over its own part, short steps a cache-sized chunk at a
// time).  The sieve thread then adds up the counts and takes the look.
#include "fixedn/SplitSweep.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/ProgramOptions.h"
#include "core/RunState.h"
#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/StopCriteria.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeLoopsBitmapKernels.h"
#include "fixedn/StrikeLoopsQueue.h"
#include "fixedn/StrikeLoopsShared.h"
#include "kernel/PartCrew.h"
#include "kernel/PrimeSource.h"
#include "kernel/ResidueBlock.h"

namespace SplitSweep {
namespace {

constexpr size_t W = ResidueBlock::Width;
// A round holds at most this many primes (whole blocks), members of classes
// whose step spans a chunk (listed one by one) and strikes in all, so that
// its lists stay within a few megabytes and a break is seen within a
// fraction of a second.
constexpr size_t RoundPrimes = 65536;
constexpr uint64_t RoundMembers = uint64_t{1} << 21;
constexpr uint64_t RoundStrikes = uint64_t{1} << 29;
constexpr int MaxClasses = 16;
constexpr unsigned MaxParts = 64;
// Parts end on cache lines, so that no two threads write one.
constexpr uint64_t LineBits = 512;
// Steps below this many bits are walked a chunk of the part at a time, every
// such class over one chunk before the next, so that the chunk stays in the
// cache.  The members of longer steps are listed by the thread that works
// out the class, under the part they fall in.
constexpr uint64_t ChunkBits = uint64_t{1} << 18;

struct Walk {
    uint64_t at;
    uint64_t stride;
};

// The first of at, at + stride, ... at or above bound.
uint64_t firstFrom(uint64_t at, uint64_t stride, uint64_t bound) {
    return at >= bound ? at : at + (bound - at + stride - 1) / stride * stride;
}

struct Round {
    // The run's constants, which every thread reads (the sieve thread writes
    // the run only between the jobs).
    const RunContext* run = nullptr;
    ThreadedForm form;
    std::vector<uint64_t> primes;
    size_t count = 0;
    int classes = 0;
    uint64_t stepFactor = 1;  // 2 when one parity is stored
    unsigned parts = 1;
    uint64_t bounds[MaxParts + 1] = {};  // part t is [bounds[t], bounds[t + 1])
    // What the residue job of thread u found: the walks of the short steps,
    // and the members of the long ones under their part.
    std::vector<Walk> walks[MaxParts];
    std::vector<uint32_t> members[MaxParts][MaxParts];
    uint32_t cleared[MaxParts] = {};
    // The largest prime of each share with a class member in the range, and
    // that member: what the progress line names (p = 0: none).
    int64_t reportP[MaxParts] = {}, reportK[MaxParts] = {};
    // A round that could bring the count to the floor notes the bits each
    // part clears, so that they can be put back (reserved beforehand: a
    // part clears at most the round's strikes, and at most the survivors).
    bool noting = false;
    std::vector<uint32_t> noted[MaxParts];
};

// The calling thread, which found the primes of the round while the others
// waited, takes a smaller share of them (four fifths of the others').
size_t shareStart(size_t count, unsigned part, unsigned parts) {
    const auto weight = [](unsigned u) { return u == 0 ? size_t{0} : 4 + 5 * size_t{u - 1}; };
    return count * weight(part) / weight(parts);
}

// The residue job: share `part` of the primes gets its residues and classes.
void residueJob(unsigned part, unsigned parts, void* context) {
    Round& round = *static_cast<Round*>(context);
    std::vector<Walk>& walks = round.walks[part];
    std::vector<uint32_t>* const members = round.members[part];
    walks.clear();
    for (unsigned t = 0; t < parts; ++t) members[t].clear();
    int64_t& reportP = round.reportP[part];
    int64_t& reportK = round.reportK[part];
    reportP = reportK = 0;
    const size_t from = shareStart(round.count, part, parts), to = shareStart(round.count, part + 1, parts);
    if (from == to) return;
    const size_t n = to - from;
    const auto count = static_cast<size_t>(round.classes);
    thread_local std::vector<uint64_t> r, binv;
    thread_local std::vector<int64_t> k;
    r.resize(n);
    binv.resize(n);
    k.resize(n * count);
    const uint64_t* const primes = round.primes.data() + from;
    round.form.residues(primes, n, r.data(), binv.data());
    round.form.classes(primes, r.data(), binv.data(), n, k.data());
    const uint64_t bits = store.bits;
    const int64_t rangeMin = params.rangeMin, rangeMax = params.rangeMax;
    const auto list = [&](int64_t k0, int64_t p) {
        int64_t step;
        if (!StrikeLoops::Shared::classWindow(*round.run, k0, p, step)) return;
        if (p >= reportP) {
            reportP = p;
            reportK = k0;
        }
        auto at = static_cast<uint64_t>(k0 - rangeMin);
        const auto stride = static_cast<uint64_t>(step);
        if (stride < ChunkBits) {
            walks.push_back({at, stride});
            return;
        }
        unsigned t = 0;
        for (; at < bits; at += stride) {
            while (at >= round.bounds[t + 1]) ++t;
            members[t].push_back(static_cast<uint32_t>(at));
        }
    };
    // From the first prime whose step spans the bitmap, a class has one
    // member at most, and most classes none: they are sorted out without
    // branches, which would be mispredicted at every other class.
    const size_t wide = static_cast<size_t>(
        std::partition_point(primes, primes + n, [&](uint64_t p) { return p * round.stepFactor < bits; }) - primes);
    for (size_t j = 0; j < wide; ++j)
        for (size_t c = 0; c < count; ++c)
            if (k[j * count + c] != 0) list(k[j * count + c], static_cast<int64_t>(primes[j]));
    thread_local std::vector<uint32_t> single;
    single.resize((n - wide) * count + 1);
    size_t found = 0, lastFound = 0;
    const int64_t wrongParity = round.stepFactor == 2 ? static_cast<int64_t>(params.base & 1) : -1;
    for (size_t j = wide; j < n; ++j) {
        const auto p = static_cast<int64_t>(primes[j]);
        for (size_t c = 0; c < count; ++c) {
            const int64_t k0 = k[j * count + c];
            // The stored parity only: a k of the other one moves up by p.
            const int64_t moved = k0 + ((k0 & 1) == wrongParity ? p : 0);
            if (k0 != 0 && moved < rangeMin) [[unlikely]] {
                list(k0, p);
                continue;
            }
            single[found] = static_cast<uint32_t>(moved - rangeMin);
            const bool in = (k0 != 0) & (moved <= rangeMax);
            found += static_cast<size_t>(in);
            lastFound = in ? j : lastFound;
        }
    }
    if (found != 0 && static_cast<int64_t>(primes[lastFound]) >= reportP) {
        reportP = static_cast<int64_t>(primes[lastFound]);
        reportK = rangeMin + single[found - 1];
    }
    for (size_t i = 0; i < found; ++i) {
        unsigned t = 0;
        while (single[i] >= round.bounds[t + 1]) ++t;
        members[t].push_back(single[i]);
    }
}

// The strike job: every class of the round over part `part` of the bitmap.
template <typename Note>
uint32_t strikePart(Round& round, unsigned part, unsigned parts, Note note) {
    const uint64_t lo = round.bounds[part], hi = round.bounds[part + 1];
    uint32_t* const words = store.bitmap;
    thread_local std::vector<Walk> chunked;
    chunked.clear();
    for (unsigned u = 0; u < parts; ++u)
        for (Walk walk : round.walks[u]) {
            walk.at = firstFrom(walk.at, walk.stride, lo);
            if (walk.at < hi) chunked.push_back(walk);
        }
    uint32_t cleared = 0;
    for (uint64_t from = lo; from < hi && !chunked.empty(); from += ChunkBits) {
        const uint64_t to = std::min(hi, from + ChunkBits);
        for (Walk& walk : chunked) {
            if (walk.at >= to) continue;
            cleared += StrikeLoops::Kernels::strikeStride(words, walk.at, walk.stride, to, note);
            walk.at = firstFrom(walk.at, walk.stride, to);
        }
    }
    // Members far apart: fetched ahead through a ring.
    StrikeLoops::Queue::Ring ring;
    for (unsigned u = 0; u < parts; ++u)
        for (uint32_t i : round.members[u][part]) cleared += ring.push(words, i, note);
    return cleared + ring.drain(words, note);
}

void strikeJob(unsigned part, unsigned parts, void* context) {
    Round& round = *static_cast<Round*>(context);
    if (round.noting) {
        std::vector<uint32_t>& noted = round.noted[part];
        noted.clear();
        round.cleared[part] =
            strikePart(round, part, parts, [&noted](uint64_t i) { noted.push_back(static_cast<uint32_t>(i)); });
    } else {
        round.cleared[part] = strikePart(round, part, parts, StrikeLoops::Kernels::NoNote{});
    }
}

// On a bitmap the cache holds a member costs little beside a prime's
// residues, which the sweep works out on every thread but then lists class by
// class: it pays only while a prime has many members in the range.  (Sophie
// Germain pairs on 251,660 bits from p = 5*10^6 on, one member in twenty
// primes: two threads took 2.4 times the processor time of one, and more
// wall time.)
constexpr uint64_t InCacheMembers = 16;

// At most this many members of the range for a block of primes from p up.
uint64_t blockStrikes(uint64_t p, int classes) {
    return W * static_cast<uint64_t>(classes) * (store.bits / p + 1);
}
// Of those, the members that the residue job lists one by one.
uint64_t listedOf(uint64_t p, const Round& round, uint64_t strikes) {
    return p * round.stepFactor >= ChunkBits ? strikes : 0;
}

}  // namespace

int64_t top(const RunContext& run, const ThreadedForm& form, int64_t limit) {
    int64_t end = std::min(limit, StrikeLoops::SingleFormLimit);
    if (uint64_t{store.bits} < cacheBits) {
        // Members per prime: classes * bits / (p * the step factor).
        const uint64_t step = run.parityRestricted ? 2 : 1;
        const uint64_t p = uint64_t{store.bits} * static_cast<uint64_t>(form.classCount) / (step * InCacheMembers);
        end = std::min(end, static_cast<int64_t>(p));
    }
    return end;
}

bool suits(const RunContext& run, const ThreadedForm& form, int64_t limit) {
    // A bitmap that the cache holds is struck fast enough by the sieve
    // thread alone: the workers' windows serve the forms that have them.
    if (form.lightEvents && uint64_t{store.bits} < cacheBits) return false;
    return store.isBitmap && !options.verify && form.residues != nullptr && form.classes != nullptr &&
           form.classCount > 0 && form.classCount <= MaxClasses && params.sievedTo < top(run, form, limit);
}

RunEnding sweep(RunContext& run, PrimeLook& look, const ThreadedForm& form, int64_t limit, unsigned threads) {
    const int64_t end = top(run, form, limit);
    PartCrew crew;
    crew.start(std::min(threads, MaxParts));
    const auto owned = std::make_unique<Round>();
    Round& round = *owned;
    round.run = &run;
    round.form = form;
    round.classes = round.form.classCount;
    round.stepFactor = run.parityRestricted ? 2 : 1;
    round.primes.resize(RoundPrimes);
    round.parts = crew.parts();
    const uint64_t bits = store.bits, lines = (bits + LineBits - 1) / LineBits;
    for (unsigned t = 0; t <= round.parts; ++t) round.bounds[t] = std::min(bits, lines * t / round.parts * LineBits);
    std::vector<uint32_t> kept;
    // The one-thread loops hold strikes of their own after a round they
    // applied (the multi-form batch, the strike queue).
    bool loopsHold = false;

    PrimeSource::start(params.sievedTo);
    auto p = static_cast<int64_t>(PrimeSource::next());
    for (;;) {
        if (p >= end && end < limit) return {RunEnding::Kind::Reached, p};
        if (!look.pass(p)) return {RunEnding::Kind::Looked, p};

        // The round: whole blocks from p, as long as no look falls due, up
        // to the caps.
        const uint64_t floor = StopCriteria::countFloor();
        const uint64_t budget = store.survivors > floor ? store.survivors - floor - 1 : 0;
        uint64_t* const primes = round.primes.data();
        size_t n = 0;
        // A block: its first prime and the ones the residue routine would take after it.
        const auto addBlock = [&](int64_t first) {
            primes[n] = static_cast<uint64_t>(first);
            n += 1 + PrimeSource::take(primes + n + 1, W - 1, static_cast<uint64_t>(run.fetchLimit));
        };
        addBlock(p);
        uint64_t strikes = blockStrikes(primes[0], round.classes);
        uint64_t listed = listedOf(primes[0], round, strikes);
        int64_t next = 0;
        for (;;) {
            next = static_cast<int64_t>(PrimeSource::next());
            if (n % W != 0 || n + W > RoundPrimes || next >= end || !look.quiet(next)) break;
            const uint64_t more = blockStrikes(static_cast<uint64_t>(next), round.classes);
            const uint64_t moreListed = listedOf(static_cast<uint64_t>(next), round, more);
            if (strikes + more > RoundStrikes || listed + moreListed > RoundMembers) break;
            addBlock(next);
            strikes += more;
            listed += moreListed;
        }
        round.count = n;

        bool alone = false;
        if (loopsHold) {
            // What the loops hold is struck first, as the next prime's first
            // strike would; should that stop the run, the round's first block
            // still goes through, as with one thread.
            StrikeLoops::flush(run, p);
            loopsHold = false;
            alone = run.ended != RunEnding::Kind::Going || !RunState::running();
        }
        // A round whose strikes could bring the count to the floor can be
        // undone: it notes the bits it clears when they cannot outnumber the
        // bitmap's words (so sparse survivors cost next to nothing), else it
        // keeps a copy of the bitmap.  Cutting such rounds short instead left
        // a round of one block per sync once few candidates remained.
        const uint32_t before = store.survivors;
        const bool guarded = strikes > budget;
        const uint64_t clears = std::min<uint64_t>(strikes, store.survivors);
        round.noting = guarded && clears <= store.bitmapWords;
        if (!guarded || round.noting) kept = {};
        if (!alone && guarded) {
            try {
                if (round.noting)
                    for (unsigned part = 0; part < round.parts; ++part) round.noted[part].reserve(clears);
                else
                    kept.assign(store.bitmap, store.bitmap + store.bitmapWords);
            } catch (const std::bad_alloc&) {
                alone = true;
            }
        }
        if (!alone) {
            crew.run(residueJob, &round);
            crew.run(strikeJob, &round);
            uint32_t cleared = 0;
            for (unsigned part = 0; part < round.parts; ++part) cleared += round.cleared[part];
            store.survivors -= cleared;
            if (guarded && store.survivors <= floor) {
                if (round.noting) {
                    for (unsigned part = 0; part < round.parts; ++part)
                        for (uint32_t i : round.noted[part]) CandidateStore::setBit(i);
                } else {
                    std::copy(kept.begin(), kept.end(), store.bitmap);
                }
                store.survivors = before;
                alone = true;
            }
        }
        if (!alone) {
            // The pacing and the progress report of the loops, once a round,
            // naming the last prime of the round with a class in the range
            // and that class's first member (a round without one strikes
            // nothing, and no loop of one thread would have looked).
            StrikeLoops::Shared::addWork(run, strikes);
            int64_t reportP = 0, reportK = 0;
            for (unsigned part = 0; part < round.parts; ++part)
                if (round.reportP[part] > reportP) {
                    reportP = round.reportP[part];
                    reportK = round.reportK[part];
                }
            if (reportP != 0)
                StrikeLoops::Shared::clockCheck(run, reportP, reportK,
                                                reportP * static_cast<int64_t>(round.stepFactor));
            p = next;
            continue;
        }

        // The round again, through the one-thread routines.
        PrimeSource::start(p - 1);
        const auto lastOfRound = static_cast<int64_t>(primes[n - 1]);
        for (bool firstBlock = true;; firstBlock = false) {
            p = static_cast<int64_t>(PrimeSource::next());
            if (p > lastOfRound) break;
            if (!firstBlock && !look.pass(p)) return {RunEnding::Kind::Looked, p};
            run.residue(run, p);
            if (run.ended != RunEnding::Kind::Going) return run.latchedEnding(p);
        }
        loopsHold = true;
    }
}

}  // namespace SplitSweep
