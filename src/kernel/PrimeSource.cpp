// The prime generator's set-up and positioning: the presieve patterns, the
// supply of sieving primes, their first multiples, the far primes' mask, and
// the slow path of next().  The segment itself (refill and read-out) lives
// in PrimeSourceSegment.h.
//
// A prime p takes part from the segment that holds p^2 on (at a start, from
// the first segment, at its first multiple there), so the sieve never holds
// more primes than the square root of where it stands needs, and every value
// it leaves is prime.  The sieving primes above BaseLimit are sieved block by
// block as they are needed.  Those below BucketCap then live only in the
// strike lists and buckets; the far primes above it only in a bitmap, from
// which they strike each stretch of FarSegments segments into a mask.  Both
// stay bounded however far a start is: the bitmap ends at FarCap, and above
// its square, where the sieve leaves the primes and the products of two
// primes above it, each survivor is confirmed by the Baillie-PSW test (exact
// below 2^64).
#include "kernel/PrimeSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "kernel/PrimeSourceFar.h"
#include "kernel/PrimeSourceSegment.h"
#include "kernel/PrimeTest.h"

namespace PrimeSource {

namespace {

using namespace Segment;

// Groups whose products (the periods, in bytes) stay below 48,000, so that
// all of them fit the second-level cache.
constexpr uint32_t PatternPrimes[PatternCount][4] = {
    {7, 11, 13, 17}, {19, 23, 29}, {31, 37, 41}, {43, 47},   {53, 59},   {61, 67},   {71, 73},   {79, 83},
    {89, 97},        {101, 103},   {107, 109},   {113, 127}, {131, 137}, {139, 149}, {151, 157}, {163, 167}};

void buildPattern(Pattern& pattern, const uint32_t (&primes)[4]) {
    uint32_t period = 1;
    for (uint32_t p : primes)
        if (p != 0) period *= p;
    pattern.period = period;
    pattern.bytes.assign(period + PartBytes, 0xFF);
    const uint64_t limit = 30 * uint64_t{pattern.bytes.size()};
    for (uint32_t p : primes) {
        if (p == 0) continue;
        for (uint64_t m = 1; m * p < limit; ++m) {
            uint32_t k = Wheel::bitOf(static_cast<uint32_t>(m * p % 30));
            if (k < 8) pattern.bytes[m * p / 30] &= static_cast<uint8_t>(~(1u << k));
        }
    }
}

// The primes from 3 below BaseLimit, by a plain sieve: the first sieving
// primes of every generator, and all that the helper needs.
void buildBasePrimes() {
    std::vector<bool> composite(BaseLimit, false);
    for (uint32_t v = 3; v < BaseLimit; v += 2) {
        if (composite[v]) continue;
        basePrimes.push_back(v);
        for (uint32_t m = v * v; m < BaseLimit; m += 2 * v) composite[m] = true;
    }
}

void buildSegment(uint64_t g);

// Empties the strike lists and buckets, puts the supply of sieving primes
// back at the first, and builds segment g.
void position(uint64_t g) {
    for (std::vector<SmallPrime>& list : state->small) list.clear();
    for (std::vector<SmallPrime>& list : state->partPrimes) list.clear();
    for (std::vector<StreamPrime>& list : state->onceStreams) list.clear();
    for (std::vector<StreamPrime>& list : state->twiceStreams) list.clear();
    state->buckets.clear();
    state->nextBase = static_cast<size_t>(std::lower_bound(basePrimes.begin(), basePrimes.end(), FirstSievingPrime) -
                                          basePrimes.begin());
    state->pending.clear();
    state->nextPending = 0;
    state->suppliedTo = BaseLimit;
    state->turn = 0;
    std::memset(state->segment.data() + Bytes, 0xFF, Spare);  // nothing carried over
    state->startedAt = g;
    buildSegment(g);
}

// Positions the generator at segment g unless it already holds it whole: a
// start inside the segment just sieved reads it again (the worker threads
// start every window there, several to a segment where most primes strike,
// and a helper on its first segment serves every placing of its owner).
void placeAt(uint64_t g) {
    if (!state->placed || state->index != g) position(g);
}

// The same, but going on from the segment before g without a new start.
void advanceTo(uint64_t g) {
    if (state->placed && state->index + 1 == g)
        buildSegment(g);
    else
        placeAt(g);
}

// The sieving primes above BaseLimit come from the helper, a second
// generator that needs no more than the base primes itself: the primes of
// its segment above suppliedTo go into pending, a piece at a time (up to
// BucketCap), and its next segment is built when the supply reaches the end
// of this one.  They are kept only in the strike lists and buckets after
// that.  Pieces, because a generator placed at 10^12 needs the primes up to
// 10^6 only, and the helper's first segment holds those up to 31 million.
constexpr uint64_t SupplyPiece = 240 * 4096;
void supplyPrimes() {
    State* const owner = state;
    state = owner->helper.get();
    advanceTo(owner->suppliedTo / Span);
    const uint8_t* seg = state->segment.data();
    const uint64_t segmentStart = 30 * state->index * Bytes;
    state = owner;
    const uint64_t to = std::min({BucketCap, segmentStart + Span, owner->suppliedTo + SupplyPiece});
    owner->pending.clear();
    owner->nextPending = 0;
    const uint64_t from = owner->suppliedTo - owner->suppliedTo % 240;  // a word's first value
    for (uint64_t base = std::max(from, segmentStart); base < to; base += 240) {
        uint64_t word;
        std::memcpy(&word, seg + (base - segmentStart) / 30, sizeof word);
        for (; word != 0; word &= word - 1) {
            const uint64_t v = base + Wheel::WordOffsets[static_cast<uint32_t>(__builtin_ctzll(word))];
            if (v > owner->suppliedTo && v <= to) owner->pending.push_back(static_cast<uint32_t>(v));
        }
    }
    owner->suppliedTo = to;
}

// Makes the bitmap of far primes reach top, a whole segment of the helper's
// at a time.  Its room (67 MB) is reserved once; only the pages written in
// are ever touched.
void growFar(uint64_t top) {
    State* const owner = state;
    std::vector<uint8_t>& far = owner->farPrimes;
    const uint64_t want = std::min(FarEndByte, (top / 240 + 1) * 8);
    if (far.capacity() == 0) far.reserve(FarEndByte - FarFirstByte);
    while (FarFirstByte + far.size() < want) {
        const uint64_t from = FarFirstByte + far.size();
        const uint64_t g = from / Bytes;
        state = owner->helper.get();
        advanceTo(g);
        const uint8_t* seg = state->segment.data();
        state = owner;
        const uint64_t to = std::min(FarEndByte, (g + 1) * Bytes);
        far.insert(far.end(), seg + (from - g * Bytes), seg + (to - g * Bytes));
    }
}

// The same for a team's shared bitmap: the members sieve the helper's
// segments by turns, each into its own place in the bitmap.
void growTeamFar(uint64_t top) {
    State* const owner = state;
    const Team& team = *owner->team;
    const uint64_t want = std::min(FarEndByte, (top / 240 + 1) * 8);
    while (owner->teamFarEnd < want) {
        const uint64_t from = owner->teamFarEnd;
        const uint64_t g = from / Bytes;
        const uint64_t to = std::min(FarEndByte, (g + 1) * Bytes);
        if (g % team.members == owner->member) {
            state = owner->helper.get();
            advanceTo(g);
            const uint8_t* seg = state->segment.data();
            state = owner;
            std::memcpy(team.farPrimes + (from - FarFirstByte), seg + (from - g * Bytes), to - from);
        }
        owner->teamFarEnd = to;
    }
}

// A team member's share of a stretch's far mask: its part of the bitmap and,
// once every member has come (and so has sieved every segment of the last
// stretch), of the clearing; then, once every member has come again, the
// strikes of its blocks of far primes (every members-th block, which shares
// out both the primes and their strikes evenly); the mask is whole when
// every member has come a third time.
constexpr uint64_t FarBlockWords = 2048;
void strikeTeamFar(Far::Stretch stretch) {
    const State& s = *state;
    const uint64_t members = s.team->members;
    growTeamFar(stretch.top);
    s.team->meet(s.team->context);
    const uint64_t from = stretch.maskBytes * s.member / members, to = stretch.maskBytes * (s.member + 1) / members;
    std::memset(stretch.mask + from, 0xFF, to - from);
    s.team->meet(s.team->context);
    const uint64_t words = (s.teamFarEnd - FarFirstByte) / 8;
    for (uint64_t w = s.member * FarBlockWords; w < words && FarFirstByte + 8 * w <= stretch.top / 30;
         w += members * FarBlockWords) {
        stretch.primes = s.team->farPrimes + 8 * w;
        stretch.primesFirstByte = FarFirstByte + 8 * w;
        stretch.words = std::min(FarBlockWords, words - w);
        s.strikeFar(stretch);
    }
    s.team->meet(s.team->context);
}

// The far primes' mask of the stretch that holds segment g, made when g
// leaves the last one: the next FarSegments segments from g (fewer from a
// start's segment), struck by every far prime up to the square root of the
// stretch's end.
void prepareFar(uint64_t g) {
    State& s = *state;
    if (s.farFrom == UINT64_MAX || g < s.farFrom || g - s.farFrom >= s.farLength) {
        s.farFrom = UINT64_MAX;  // until the mask is whole (growing may throw)
        s.farLength = g == s.startedAt ? StartFarSegments : FarSegments;
        const uint64_t end = 30 * (g + s.farLength) * Bytes;
        const uint64_t top = std::min(FarCap, static_cast<uint64_t>(std::sqrt(static_cast<double>(end))) + 1);
        s.farNeeded = top >= BucketCap;
        if (s.farNeeded) {
            const uint64_t bytes = uint64_t{s.farLength} * Bytes;
            if (s.team != nullptr) {
                strikeTeamFar({nullptr, FarFirstByte, 0, top, g * Bytes, s.team->farMask, bytes, true});
            } else {
                growFar(top);
                s.farMask.allocate(uint64_t{FarSegments} * Bytes);
                std::memset(s.farMask.data(), 0xFF, bytes);
                s.strikeFar({s.farPrimes.data(), FarFirstByte, s.farPrimes.size() / 8, top, g * Bytes, s.farMask.data(),
                             bytes, false});
            }
        }
        s.farFrom = g;
    }
    const uint8_t* mask = s.team != nullptr ? s.team->farMask : s.farMask.data();
    s.farSlice = s.farNeeded ? mask + (g - s.farFrom) * Bytes : nullptr;
}

// The next sieving prime still to take part, 0 past BucketCap.
uint64_t peekPrime() {
    if (state->nextBase < basePrimes.size()) return basePrimes[state->nextBase];
    while (state->nextPending == state->pending.size()) {
        if (state->suppliedTo >= BucketCap) return 0;
        supplyPrimes();
    }
    return state->pending[state->nextPending];
}

void takePrime() {
    if (state->nextBase < basePrimes.size())
        ++state->nextBase;
    else
        ++state->nextPending;
}

// Puts p to work from segment g on, at its first multiple p*m there (m coprime
// to 30) and not below p^2.
void enlist(uint64_t p, uint64_t g) {
    const uint64_t start = 30 * g * Bytes;
    uint64_t m = std::max(p, p < BaseLimit ? (start + p - 1) / p : Wheel::quotientAbove(start, p));
    const Wheel::Round round = Wheel::Rounds[m % 30];
    m += round.add;
    const uint64_t pos = p * m / 30 - g * Bytes;
    const uint32_t c = Wheel::bitOf(static_cast<uint32_t>(p % 30));
    const uint32_t q = static_cast<uint32_t>(p / 30);
    if (p < StreamLimit) {
        (p < PartLimit ? state->partPrimes : state->small)[c].push_back({q, static_cast<int32_t>(pos), round.k});
        return;
    }
    if (p < SmallLimit) {
        // The first multiple of each class of m, from this one on.
        StreamPrime prime{static_cast<uint32_t>(p), {}};
        uint64_t at = pos;
        uint32_t step = c * 8 + round.k;
        for (int i = 0; i < 8; ++i) {
            prime.at[step & 7] = static_cast<uint32_t>(at);
            const Wheel::Step s = Wheel::Steps[step];
            at += uint64_t{q} * s.gap + s.carry;
            step = s.next;
        }
        (p < Bytes ? state->twiceStreams : state->onceStreams)[c].push_back(prime);
        return;
    }
    state->buckets.push(g + (pos >> LogBytes), {q, static_cast<uint32_t>(((pos & (Bytes - 1)) << 6) | (c * 8 + round.k))});
}

// Every prime whose square lies below the end of segment g takes part in it
// (in a team, in the generator of one member, by turns).
void enlistUpTo(uint64_t g) {
    State& s = *state;
    const uint64_t end = 30 * (g + 1) * Bytes;
    const unsigned members = s.team != nullptr ? s.team->members : 1;
    for (uint64_t p = peekPrime(); p != 0 && p * p < end; p = peekPrime()) {
        if (s.turn == s.member) enlist(p, g);
        if (++s.turn == members) s.turn = 0;
        takePrime();
    }
}

// The patterns clear the primes 7 to 167 themselves, and leave 1.
void restorePatternPrimes() {
    uint8_t* seg = state->segment.data();
    seg[0] &= 0xFE;
    for (const auto& group : PatternPrimes)
        for (uint32_t p : group)
            if (p != 0) seg[p / 30] |= static_cast<uint8_t>(1u << Wheel::bitOf(p % 30));
}

void buildSegment(uint64_t g) {
    state->placed = false;  // until the segment is whole (a refill may throw)
    state->index = g;
    enlistUpTo(g);
    prepareFar(g);
    state->refill();
    if (g == 0) restorePatternPrimes();
    state->chunk = 0;
    state->placed = true;
}

// Above SievedBound the list may hold products of two primes above FarCap.
void dropComposites() {
    uint64_t* list = List::list;
    uint32_t kept = 0;
    for (uint32_t i = List::End; i-- > List::End - List::count;) {
        const uint64_t v = list[i];
        if (v < SievedBound || PrimeTest::isPrime(v)) list[List::End - ++kept] = v;
    }
    List::count = kept;
}

// Reads chunks until the list holds a value; false, with the list empty,
// when the next chunk's smallest value (30 times its first byte, plus 1) is
// at or above limit, so that a take that ends on a segment's end does not
// sieve the next segment.
bool fillWindow(uint64_t limit) {
    while (List::count == 0) {
        if (30 * (state->index * Bytes + uint64_t{state->chunk} * ChunkBytes) + 1 >= limit) return false;
        if (state->chunk == ChunksPerSegment) buildSegment(state->index + 1);
        state->readWindow();
        if (state->chunkBase + 30 * ChunkBytes > SievedBound) [[unlikely]]
            dropComposites();
    }
    return true;
}

bool canUse(Steps steps) {
    __builtin_cpu_init();
    switch (steps) {
    case Steps::Portable:
        return true;
    case Steps::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case Steps::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
    }
    return false;
}

}  // namespace

namespace Segment {
void refillPortable() { refillSegment(); }
void readWindowPortable() { readWindow(); }
}  // namespace Segment

void init() {
    if (state != nullptr) return;
    static std::once_flag tablesBuilt;
    std::call_once(tablesBuilt, [] {
        for (int i = 0; i < PatternCount; ++i) buildPattern(patterns[i], PatternPrimes[i]);
        buildBasePrimes();
    });
    thread_local std::unique_ptr<State> owned;
    owned = std::make_unique<State>();
    owned->helper = std::make_unique<State>();
    for (State* generator : {owned.get(), owned->helper.get()})
        generator->segment.assign(Nowhere + Sinks + ChunkBytes, 0);
    state = owned.get();
    useSteps(bestSteps());
}

Steps bestSteps() {
    if (canUse(Steps::Avx512)) return Steps::Avx512;
    if (canUse(Steps::Avx2)) return Steps::Avx2;
    return Steps::Portable;
}

bool useSteps(Steps steps) {
    if (!canUse(steps)) return false;
    init();
    for (State* generator : {state, state->helper.get()}) {
        generator->placed = false;  // the next start sieves with the new steps
        switch (steps) {
        case Steps::Portable:
            generator->refill = refillPortable;
            generator->readWindow = readWindowPortable;
            generator->strikeFar = Far::strikeStretchPortable;
            break;
        case Steps::Avx2:
            generator->refill = refillAvx2;
            generator->readWindow = readWindowAvx2;
            generator->strikeFar = Far::strikeStretchPortable;
            break;
        case Steps::Avx512:
            generator->refill = refillAvx512;
            generator->readWindow = readWindowAvx512;
            generator->strikeFar = Far::strikeStretchAvx512;
            break;
        }
    }
    return true;
}

uint64_t segmentSpan() { return Span; }

uint64_t segmentBytes() { return Bytes; }

uint64_t teamMaskBytes() { return uint64_t{FarSegments} * Bytes; }

uint64_t teamFarBytes() { return FarEndByte - FarFirstByte; }

void joinTeam(const Team& team, unsigned member) {
    init();
    leaveTeam();
    State& s = *state;
    s.placed = false;
    s.farFrom = UINT64_MAX;
    s.team = &team;
    s.member = member;
    s.teamFarEnd = FarFirstByte;
}

const uint8_t* teamSegment(uint64_t g) {
    advanceTo(g);
    return state->segment.data();
}

void leaveTeam() {
    init();
    State& s = *state;
    if (s.team == nullptr) return;
    s.team = nullptr;
    s.member = 0;
    s.placed = false;
    s.farFrom = UINT64_MAX;
}

void start(int64_t s) {
    init();
    if (s < 0) s = 0;
    List::count = 0;
    const uint64_t first = static_cast<uint64_t>(s) + 1;
    placeAt(first / Span);
    state->chunk = static_cast<uint32_t>(first / 30 % Bytes / ChunkBytes);  // the chunk that holds s + 1
    for (;;) {
        fillWindow(UINT64_MAX);
        if (List::list[List::End - List::count] > static_cast<uint64_t>(s)) break;
        --List::count;
    }
    // 3 and 5 have no place on the wheel.
    if (s < 5) List::list[List::End - ++List::count] = 5;
    if (s < 3) List::list[List::End - ++List::count] = 3;
}

namespace List {
uint64_t refillAndTake() {
    fillWindow(UINT64_MAX);
    return list[End - count--];
}

bool refillBelow(uint64_t limit) { return fillWindow(limit); }
}  // namespace List

}  // namespace PrimeSource
