// Classes struck per second by the bitmap strike loops over a bitmap of 10^8
// candidates (k.2^n+1, odd k): the single-form loop for one class per prime,
// the multi-form loop for a twin's two classes per prime, each beside a
// reference walk of the same classes that tests and clears one bit at a time
// through the store's bit functions.  Primes 3 .. 10^6, one pass each; and
// the single-form loop alone on 10^6 primes from 10^7 and from 10^8, where
// every member of a class lies in a different cache line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/SieveParams.h"
#include "core/Tables.h"
#include "kernel/PrimeSource.h"
#include "files/CandidateStore.h"
#include "core/RunState.h"
#include "core/RunContext.h"
#include "fixedn/StrikeLoops.h"

namespace {
constexpr int64_t RangeMax = 100000000;
constexpr int64_t PrimeBound = 1000000;

// The run the loops are handed, as the driver hands its own.
RunContext run;

std::vector<int64_t> primes() {
    std::vector<bool> composite(PrimeBound + 1);
    std::vector<int64_t> list;
    for (int64_t i = 3; i <= PrimeBound; i += 2) {
        if (composite[i]) continue;
        list.push_back(i);
        for (int64_t j = i * i; j <= PrimeBound; j += 2 * i) composite[j] = true;
    }
    return list;
}

void fillBitmap(SieveMode mode) {
    params.mode = mode;
    params.base = 2;
    params.rangeMin = 1;
    params.rangeMax = RangeMax;
    run = RunContext{};
    run.parityRestricted = true;
    run.workQuantum = 3500000000u;
    runState = RunState::Starting;
    const uint32_t bits = static_cast<uint32_t>(RangeMax);
    CandidateStore::buildBitmap(bits, (bits + 64) / 32);
    for (uint32_t w = 0; w < bits / 32; ++w) store.bitmap[w] = 0x55555555;  // odd k
    store.survivors = bits / 2;
    StrikeLoops::startRun();
}

// The first members of a prime's classes: scattered like real residues.
int64_t firstMember(int64_t p, int form) {
    uint64_t h = static_cast<uint64_t>(p) * 0x9E3779B97F4A7C15u + static_cast<uint64_t>(form);
    return static_cast<int64_t>((h >> 17) % static_cast<uint64_t>(p)) + 1;
}

void strikeAll(const std::vector<int64_t>& list, int forms) {
    for (int64_t p : list) {
        StrikeLoops::reach(run, p);
        for (int f = 0; f < forms; ++f) {
            const int64_t k0 = firstMember(p, f);
            if (k0 <= RangeMax) run.loop(run, k0, p);
        }
    }
    StrikeLoops::flush(run, PrimeBound);
}

void referenceStrike(const std::vector<int64_t>& list, int forms) {
    for (int64_t p : list)
        for (int f = 0; f < forms; ++f) {
            int64_t k0 = firstMember(p, f);
            if ((k0 & 1) == 0) k0 += p;
            for (int64_t k = k0; k <= RangeMax; k += 2 * p) {
                const uint32_t i = static_cast<uint32_t>(k - 1);
                if (CandidateStore::testBit(i)) {
                    CandidateStore::clearBit(i);
                    --store.survivors;
                }
            }
        }
}

void setRate(benchmark::State& state, size_t classes) {
    state.counters["classes/s"] =
        benchmark::Counter(static_cast<double>(classes) * state.iterations(), benchmark::Counter::kIsRate);
}

// Argument: forms per prime (1 single-form, 2 multi-form).
void BitmapLoop(benchmark::State& state) {
    const std::vector<int64_t> list = primes();
    const int forms = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fillBitmap(forms == 1 ? 0x1 : 0x3);
        StrikeLoops::install(run, StrikeLoops::select(run));
        state.ResumeTiming();
        strikeAll(list, forms);
        benchmark::DoNotOptimize(store.survivors);
    }
    setRate(state, list.size() * forms);
}
BENCHMARK(BitmapLoop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void ReferenceBitByBit(benchmark::State& state) {
    const std::vector<int64_t> list = primes();
    const int forms = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fillBitmap(0x1);
        state.ResumeTiming();
        referenceStrike(list, forms);
        benchmark::DoNotOptimize(store.survivors);
    }
    setRate(state, list.size() * forms);
}
BENCHMARK(ReferenceBitByBit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Argument: the first prime.  Class members (about) struck per second.
void BitmapLoopLargePrimes(benchmark::State& state) {
    Tables::build();
    PrimeSource::init();
    PrimeSource::start(state.range(0));
    std::vector<int64_t> list(1000000);
    for (int64_t& p : list) p = static_cast<int64_t>(PrimeSource::next());
    uint64_t members = 0;
    for (int64_t p : list) members += (RangeMax + 2 * p - 1) / (2 * p);
    for (auto _ : state) {
        state.PauseTiming();
        fillBitmap(0x1);
        StrikeLoops::install(run, StrikeLoops::select(run));
        state.ResumeTiming();
        strikeAll(list, 1);
        benchmark::DoNotOptimize(store.survivors);
    }
    state.counters["members/s"] =
        benchmark::Counter(static_cast<double>(members) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BitmapLoopLargePrimes)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
