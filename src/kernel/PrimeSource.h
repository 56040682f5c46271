// The prime generator: a segmented sieve of Eratosthenes over the odd numbers
// that hands out the sieving primes in increasing order, starting just above
// any value.  Each segment of 131,072 bits (262,144 integers) is filled from
// three periodic presieve patterns (the primes 3 to 31), struck with the
// 10,432 primes 37 to 109,873 and, when a start asked for it, with up to
// 1,000,000 further primes.  Primes are read out 128 bits at a time into a
// short list, so next() is one decrement and one load.
//
// Without the extended list every value below SmallPrimeSquare is prime and
// above it odd numbers without a factor up to 109,873 (products of two larger
// primes) come out as well; consumers tolerate them.  With the list, values
// are prime up to the square of the largest active prime.
#pragma once

#include <cstddef>
#include <cstdint>

// The square of the largest small sieving prime (109,873^2): moduli below it
// are prime, at or above it they may be composite.  Set at every start.
inline uint64_t SmallPrimeSquare = 12072076129ULL;

namespace PrimeSource {

// Allocates the buffers and builds the presieve patterns; idempotent.
// Needs the start-up tables (Tables::build).
void init();
// Positions the generator so that next() returns the smallest prime above s
// (0 <= s < 2^63).  withExtended builds the list of further sieving primes
// and activates it up to s; a start without it switches the list off, so
// every start without it behaves the same whatever ran before.
void start(int64_t s, bool withExtended);
// The next prime (never 2).
inline uint64_t next();
// Copies up to count of the next primes, all below limit, into out and
// returns how many; the first one at or above limit stays for next().  The
// generator stands exactly as after that many next() calls.  Whole runs of a
// window go in one copy, without a call per prime.
inline size_t take(uint64_t* out, size_t count, uint64_t limit);

// The builds of the segment steps.  init chooses the best one the processor
// runs; tests and benchmarks may force another (useSteps returns false and
// changes nothing when the processor lacks it).
enum class Steps : uint8_t { Portable = 0, Avx2 = 1, Avx512 = 2 };
bool useSteps(Steps steps);
Steps bestSteps();

namespace Window {
// Values of the current 128-bit window still to hand out, in increasing
// order at the end of the list: the next one is entry End - count.  The
// entries past End absorb the vector read-out's whole-register stores.
constexpr uint32_t End = 128;
inline uint64_t list[End + 16];
inline uint32_t count = 0;
// Reads windows (and refills segments) until the list holds a value, then
// hands out the smallest.
uint64_t refillAndTake();
// Reads windows (and refills segments) until the list holds a value.
void refill();
}  // namespace Window

inline uint64_t next() {
    if (Window::count != 0) [[likely]]
        return Window::list[Window::End - Window::count--];
    return Window::refillAndTake();
}

inline size_t take(uint64_t* out, size_t count, uint64_t limit) {
    size_t taken = 0;
    while (taken < count) {
        if (Window::count == 0) Window::refill();
        const uint64_t* from = Window::list + (Window::End - Window::count);
        const size_t available = count - taken < Window::count ? count - taken : Window::count;
        size_t n = available;
        if (from[n - 1] >= limit) [[unlikely]] {
            n = 0;
            while (from[n] < limit) ++n;  // the list is increasing
        }
        for (size_t i = 0; i < n; ++i) out[taken + i] = from[i];
        Window::count -= static_cast<uint32_t>(n);
        taken += n;
        if (n < available) break;
    }
    return taken;
}

}  // namespace PrimeSource
