// The fixed-k search on every walk path, for moduli near 10^12 (the 52-bit
// lanes), near 10^17 and just below 2^62 (the wide lanes): baby steps per
// second of the addition walk (multipliers 2, 4 and 8) and of the
// multiplication walk, giant values per second, the lane powers of the plans
// (chains per second), and whole primes per second of 3.2^n-1 with n from
// 100,000 to 1,000,000 (the plans a batch at a time and the searches), as
// the fixed-k driver runs them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fixedk/BabyWalk.h"
#include "fixedk/PlanBatch.h"
#include "fixedk/RunSearch.h"
#include "kernel/PrimeTest.h"

namespace {

// Size classes: 0 near 10^12, 1 near 10^17, 2 just below 2^62.
uint64_t startOf(int64_t which) {
    if (which == 0) return 1000000000000ULL;
    return which == 1 ? 100000000000000000ULL : (uint64_t{1} << 62) - 100000000000ULL;
}

std::vector<uint64_t> primesFrom(uint64_t start, size_t count) {
    std::vector<uint64_t> out;
    for (uint64_t n = start | 1; out.size() < count; n += 2)
        if (PrimeTest::isPrime(n)) out.push_back(n);
    return out;
}

// Path argument: 1 portable, 2 AVX-512, 3 AVX-512 IFMA, 4 AVX2.
bool forcePath(benchmark::State& state, int64_t path) {
    if (FixedK::useWalkPath(static_cast<FixedK::WalkPath>(path))) return true;
    state.SkipWithError("processor path not available");
    return false;
}

// A filter holding a search's worth of giant values (about 150).
std::vector<uint32_t> filter(uint64_t p) {
    std::vector<uint32_t> presence(FixedK::PresenceWordMask + 1);
    std::mt19937_64 random(3);
    for (int i = 0; i < 150; ++i) {
        const uint64_t y = random() % p;
        presence[(y >> 5) & FixedK::PresenceWordMask] |= uint32_t{1} << (y & 31);
    }
    return presence;
}

constexpr uint32_t Steps = 4096;

void setRate(benchmark::State& state, double perIteration, const char* name) {
    state.counters[name] = benchmark::Counter(perIteration * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// Arguments: size class, path, multiplier.
void AdditionWalk(benchmark::State& state) {
    if (!forcePath(state, state.range(1))) return;
    const uint64_t p = primesFrom(startOf(state.range(0)), 1)[0];
    const std::vector<uint32_t> presence = filter(p);
    uint64_t starts[FixedK::AdditionChains];
    for (uint32_t c = 0; c < FixedK::AdditionChains; ++c) starts[c] = p / 3 + c;
    std::vector<FixedK::BabyHit> hits(FixedK::AdditionChains * Steps);
    const FixedK::Walks walks = FixedK::chosenWalks();
    for (auto _ : state)
        benchmark::DoNotOptimize(walks.addition(presence.data(), starts, Steps, p,
                                                static_cast<uint32_t>(state.range(2)), hits.data()));
    setRate(state, FixedK::AdditionChains * Steps, "babies/s");
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}
BENCHMARK(AdditionWalk)->ArgsProduct({{0, 1}, {1, 2, 4}, {2, 4, 8}});

// Arguments: size class, path.
void MultiplyWalk(benchmark::State& state) {
    if (!forcePath(state, state.range(1))) return;
    const uint64_t p = primesFrom(startOf(state.range(0)), 1)[0];
    const std::vector<uint32_t> presence = filter(p);
    uint64_t starts[FixedK::MultiplicationChains];
    for (uint32_t c = 0; c < FixedK::MultiplicationChains; ++c) starts[c] = p / 5 + 7 * c;
    const uint64_t step = p / 7 + 3;
    const uint64_t quotient = FixedK::shoupQuotient(step, p);
    std::vector<FixedK::BabyHit> hits(FixedK::MultiplicationChains * Steps);
    const FixedK::Walks walks = FixedK::chosenWalks();
    const FixedK::MultiplyWalk walk = walks.multiplicationFor(p);
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(presence.data(), starts, Steps, p, step, quotient, hits.data()));
    setRate(state, FixedK::MultiplicationChains * Steps, "babies/s");
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}
BENCHMARK(MultiplyWalk)->ArgsProduct({{0, 1, 2}, {1, 3, 4}});

// Arguments: size class, path.
void GiantWalk(benchmark::State& state) {
    if (!forcePath(state, state.range(1))) return;
    const uint64_t p = primesFrom(startOf(state.range(0)), 1)[0];
    const Montgomery::Modulus mod(p);
    constexpr uint32_t Giants = 160;
    std::vector<uint64_t> values(Giants);
    const FixedK::Walks walks = FixedK::chosenWalks();
    for (auto _ : state) {
        walks.giants(mod, mod.to(p / 3), mod.to(p / 7), Giants, values.data());
        benchmark::DoNotOptimize(values.data());
    }
    setRate(state, Giants, "giants/s");
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}
BENCHMARK(GiantWalk)->ArgsProduct({{0, 1, 2}, {1, 3, 4}});

// Sixteen primes' three chains by exponents of the size of p (the long
// powers of a plan).  Arguments: size class, path.
void LanePowers(benchmark::State& state) {
    if (!forcePath(state, state.range(1))) return;
    const std::vector<uint64_t> primes = primesFrom(startOf(state.range(0)), FixedK::PowerLanes);
    std::vector<Montgomery::Modulus> mods;
    std::vector<FixedK::PowerChains> chains(FixedK::PowerLanes);
    for (uint32_t i = 0; i < FixedK::PowerLanes; ++i) {
        mods.emplace_back(primes[i]);
        chains[i].count = 3;
        for (int c = 0; c < 3; ++c) {
            chains[i].times[c] = c == 0 ? FixedK::Times::Double : FixedK::Times::Product;
            chains[i].bases[c] = mods[i].to(primes[i] / (3 + c));
            chains[i].exponents[c] = (primes[i] - 1) / (16 + c);
        }
    }
    std::vector<const Montgomery::Modulus*> modPointers;
    std::vector<FixedK::PowerChains*> chainPointers;
    for (uint32_t i = 0; i < FixedK::PowerLanes; ++i) {
        modPointers.push_back(&mods[i]);
        chainPointers.push_back(&chains[i]);
    }
    const FixedK::Walks walks = FixedK::chosenWalks();
    const FixedK::LanePowers powers = primes.back() < FixedK::NarrowModulusLimit ? walks.powers : walks.widePowers;
    for (auto _ : state) {
        powers(modPointers.data(), chainPointers.data(), FixedK::PowerLanes);
        benchmark::DoNotOptimize(chains.data());
    }
    setRate(state, 3 * FixedK::PowerLanes, "chains/s");
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}
BENCHMARK(LanePowers)->ArgsProduct({{0, 1, 2}, {1, 3, 4}});

// Whole primes of 3.2^n-1, n from 100,000 on (900,001 values of n, or
// fewer), every candidate kept (stride 1): plans a batch at a time, then
// each search.  Arguments: size class, path, count of n.
void WholePrimes(benchmark::State& state) {
    if (!forcePath(state, state.range(1))) return;
    constexpr size_t Count = 4096;
    const std::vector<uint64_t> primes = primesFrom(startOf(state.range(0)), Count);
    FixedK::Family family;
    family.base = 2;
    family.plus = false;
    family.k = 3;
    family.nmin = 100000;
    family.N = static_cast<uint32_t>(state.range(2));
    family.largestPiece = FixedK::largestPieceFor(family.N);
    family.residueTest = true;  // 3 divides k: both parities remain
    family.s = 0;
    FixedK::RunSearch search;
    if (!search.prepare(family, FixedK::Stride{})) {
        state.SkipWithError("no memory for the tables");
        return;
    }
    FixedK::PlanBatch batch;
    uint64_t found = 0;
    for (auto _ : state) {
        size_t next = 0;
        while (next < Count) {
            batch.fill([&] { return next < Count ? primes[next++] : 0; }, search.family, search.stride,
                       search.costs, search.walks);
            for (uint32_t i = 0; i < batch.size(); ++i)
                search.findPlanned(batch.prime(i), batch.plan(i), [&found](uint64_t) { ++found; });
        }
    }
    benchmark::DoNotOptimize(found);
    setRate(state, Count, "primes/s");
    FixedK::useWalkPath(FixedK::WalkPath::Best);
}
BENCHMARK(WholePrimes)->ArgsProduct({{0, 1, 2}, {1, 3, 4}, {900001, 30000, 3000}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
