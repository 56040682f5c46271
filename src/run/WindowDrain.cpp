// A window's mark is its lower end and the index of its first prime in the
// run: a prime of the run is found again by placing this thread's prime
// source at the mark and counting from there.
#include "run/WindowDrain.h"

#include <algorithm>

namespace Run {

uint64_t Marks::firstAbove(uint64_t s) {
    PrimeSource::start(static_cast<int64_t>(s));
    return PrimeSource::next();
}

int64_t Marks::primeAt(uint64_t g, int64_t limit) const {
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), g,
                                 [](uint64_t index, const Mark& m) { return index < m.base; });
    --mark;
    PrimeSource::start(static_cast<int64_t>(mark->lo));
    for (uint64_t i = mark->base; i < g; ++i) PrimeSource::next();
    auto p = static_cast<int64_t>(PrimeSource::next());
    if (p >= limit) {
        PrimeSource::start(limit - 1);
        p = static_cast<int64_t>(PrimeSource::next());
    }
    return p;
}

}  // namespace Run
