// PrimeSource::next and bulk takes from 10^12 over 10^10 numbers, beside
// primesieve's iterator over the same interval in the same run (when the
// library is installed), and the ratio of the two from 10^9, 10^12 and 10^15
// over 10^10 numbers, and from 10^17, 10^18, 4*10^18 and just below 2^62 over
// 10^9 (where the sieving primes reach 2^31).
// Both hand out primes only; rates are primes per second of processor time
// on one thread (the machine these run on is shared, so wall time says more
// about the neighbours than the code).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <thread>

#include "core/Tables.h"
#include "kernel/PrimeSource.h"

#ifdef HAVE_PRIMESIEVE
#include <primesieve.hpp>
#endif

namespace {

constexpr uint64_t From = 1000000000000ULL;
constexpr uint64_t Span = 10000000000ULL;

void PrimeSourceNext(benchmark::State& state) {
    Tables::build();
    PrimeSource::init();
    uint64_t count = 0;
    for (auto _ : state) {
        PrimeSource::start(static_cast<int64_t>(From));
        count = 0;
        for (uint64_t p = PrimeSource::next(); p <= From + Span; p = PrimeSource::next()) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["values"] = static_cast<double>(count);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(PrimeSourceNext)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same values in bulk takes of 31, as the residue routines fetch them.
void PrimeSourceTake(benchmark::State& state) {
    Tables::build();
    PrimeSource::init();
    uint64_t count = 0;
    uint64_t block[31];
    for (auto _ : state) {
        PrimeSource::start(static_cast<int64_t>(From));
        count = 0;
        for (size_t n = 31; n == 31;) {
            n = PrimeSource::take(block, 31, From + Span + 1);
            count += n;
            benchmark::DoNotOptimize(block);
        }
    }
    state.counters["values"] = static_cast<double>(count);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(PrimeSourceTake)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef HAVE_PRIMESIEVE
// Over the interval of the arguments: 10^10 numbers from 10^12 beside the
// generator's runs above, and the deep intervals of the whole-run benchmarks'
// ratios (bench/w1c.sh).
void PrimesieveIterator(benchmark::State& state) {
    const uint64_t from = static_cast<uint64_t>(state.range(0)), span = static_cast<uint64_t>(state.range(1));
    uint64_t count = 0;
    for (auto _ : state) {
        primesieve::iterator it(from, from + span);
        count = 0;
        for (uint64_t p = it.next_prime(); p <= from + span; p = it.next_prime()) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["values"] = static_cast<double>(count);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(PrimesieveIterator)
    ->Args({static_cast<int64_t>(From), static_cast<int64_t>(Span)})
    ->Args({1000000000000000000LL, 1000000000LL})
    ->Args({4000000000000000000LL, 1000000000LL})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrimesieveCount(benchmark::State& state) {
    primesieve::set_num_threads(1);
    uint64_t count = 0;
    for (auto _ : state) {
        count = primesieve::count_primes(From, From + Span);
        benchmark::DoNotOptimize(count);
    }
    state.counters["values"] = static_cast<double>(count);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(PrimesieveCount)->Unit(benchmark::kMillisecond)->Iterations(1);

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The ratio the generator is judged by, robust to a busy machine: the two
// take turns three times over the same interval (from the first argument,
// over the second) and the best processor time of each counts.
void RatioToPrimesieve(benchmark::State& state) {
    Tables::build();
    PrimeSource::init();
    const uint64_t from = static_cast<uint64_t>(state.range(0));
    const uint64_t span = static_cast<uint64_t>(state.range(1));
    double ours = 1e30, theirs = 1e30;
    uint64_t ourCount = 0, theirCount = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            // A thread of its own: a fresh generator, which keeps nothing
            // (the far primes, their mask) from the round before.
            double mine = 0;
            std::thread([&] {
                const double t0 = threadSeconds();
                PrimeSource::init();
                PrimeSource::start(static_cast<int64_t>(from));
                ourCount = 0;
                for (uint64_t p = PrimeSource::next(); p <= from + span; p = PrimeSource::next()) ++ourCount;
                mine = threadSeconds() - t0;
            }).join();
            const double t1 = threadSeconds();
            primesieve::iterator it(from, from + span);
            theirCount = 0;
            for (uint64_t p = it.next_prime(); p <= from + span; p = it.next_prime()) ++theirCount;
            const double t2 = threadSeconds();
            ours = std::min(ours, mine);
            theirs = std::min(theirs, t2 - t1);
        }
    }
    state.counters["ours/s"] = static_cast<double>(ourCount) / ours;
    state.counters["primesieve/s"] = static_cast<double>(theirCount) / theirs;
    state.counters["ratio"] = (static_cast<double>(ourCount) / ours) / (static_cast<double>(theirCount) / theirs);
    if (ourCount != theirCount) state.SkipWithError("the two counts differ");
}
BENCHMARK(RatioToPrimesieve)
    ->Args({1000000000LL, 10000000000LL})
    ->Args({1000000000000LL, 10000000000LL})
    ->Args({1000000000000000LL, 10000000000LL})
    ->Args({100000000000000000LL, 1000000000LL})
    ->Args({1000000000000000000LL, 1000000000LL})
    ->Args({4000000000000000000LL, 1000000000LL})
    ->Args({(1LL << 62) - 1000000000LL, 1000000000LL})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
