// The searches of the worker threads: each thread keeps a copy of the run's
// search (its family and shape) with a giant table of its own, made again
// whenever the sieve thread publishes a new search.  The work keeps the
// primes whose search finds a position, with the positions, so the sieve
// thread strikes exactly what its own search would have struck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedk/RunSearch.h"
#include "kernel/PrimeWindows.h"

namespace FixedK::WorkerSearch {

// The search the workers copy (the sieve thread, before the workers start).
void publish(const RunSearch& search);

// The events of a stretch of primes: a = the first of the prime's positions
// in out.positions, b = their count.  Throws std::bad_alloc when a table
// cannot be had (the window then fails and one thread goes on).
void work(const uint64_t* primes, size_t count, uint64_t first, PrimeWindows::Window& out);

// Windows of at least 2^17 primes: their searches take a good part of a
// second, far more than placing a prime source there (and more primes high
// up, where placing costs more).
uint64_t windowLength(uint64_t lo);

// Strikes the positions of an event.
template <typename Strikes>
void strikePositions(const PrimeWindows::Event& e, const PrimeWindows::Window& w, Strikes& strikes) {
    for (uint64_t i = 0; i < e.b; ++i) strikes.strike(w.positions[e.a + i]);
}

}  // namespace FixedK::WorkerSearch
