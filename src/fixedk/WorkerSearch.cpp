// A worker's copy of the run's search is made again when the generation of
// the published search moves on, so a new run (or phase) never searches with
// the tables of the one before; the plans of a stretch of primes are made a
// batch at a time, as on the sieve thread.
#include "fixedk/WorkerSearch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "fixedk/PlanBatch.h"

namespace FixedK::WorkerSearch {
namespace {

// Set before the generation moves on, and read after it has: a worker that
// sees the new generation copies the new search.
std::atomic<const RunSearch*> published = nullptr;
std::atomic<uint64_t> generation = 0;

struct Copy {
    uint64_t generation = 0;
    RunSearch search;
};
thread_local Copy copy;

RunSearch& searchOfThread() {
    const uint64_t current = generation.load(std::memory_order_acquire);
    if (copy.generation != current) {
        if (!copy.search.prepareLike(*published.load(std::memory_order_acquire))) throw std::bad_alloc();
        copy.generation = current;
    }
    return copy.search;
}

}  // namespace

uint64_t windowLength(uint64_t lo) {
    const double from = std::max(static_cast<double>(lo), 1000.0);
    return static_cast<uint64_t>(std::max(131072.0, PrimeWindows::placingPrimes(lo)) * std::log(from)) + 1;
}

void publish(const RunSearch& search) {
    published.store(&search, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_release);
}

void work(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out) {
    RunSearch& search = searchOfThread();
    static thread_local PlanBatch batch;
    const uint64_t N = search.family.N;
    size_t next = 0;
    while (next < count) {
        const size_t batchFirst = next;
        batch.fill([&] { return next < count ? primes[next++] : 0; }, search.family, search.stride, search.costs,
                   search.walks);
        for (uint32_t j = 0; j < batch.size(); ++j) {
            const size_t i = batchFirst + j;
            const size_t before = out.positions.size();
            search.findPlanned(primes[i], batch.plan(j), [&out, N](uint64_t position) {
                if (position < N) out.positions.push_back(position);
            });
            if (out.positions.size() != before)
                out.events.push_back({primes[i], first + i, before, out.positions.size() - before});
        }
    }
}

}  // namespace FixedK::WorkerSearch
