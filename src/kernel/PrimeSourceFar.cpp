#include "kernel/PrimeSourceFar.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace PrimeSource::Far {

void Mask::allocate(size_t bytes) {
    if (size_ == bytes) return;
    constexpr size_t Page = size_t{1} << 21;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(Page, bytes));
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are small
    bytes_.reset(p);
    size_ = bytes;
}

void Mask::Free::operator()(uint8_t* p) const { std::free(p); }

// The first multiple of p at or above start: the quotient start / p from the
// reciprocal in double precision (a relative error of a few units in 2^-53
// on a quotient below 2^37 leaves it at most one off), corrected by the
// remainder, without a branch.
void strikeStretchPortable(const Stretch& s) {
    const uint64_t start = 30 * s.firstByte;
    const auto startDouble = static_cast<double>(start);
    uint64_t primes[Batch];
    Entry entries[Batch];
    for (uint64_t w = 0;;) {
        const size_t n = readPrimes(s, &w, primes);
        if (n == 0) return;
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = primes[i];
            const auto signedP = static_cast<int64_t>(p);
            uint64_t m = static_cast<uint64_t>(startDouble * (1.0 / static_cast<double>(p)));
            auto r = static_cast<int64_t>(start - m * p);
            const int64_t low = r >> 63;  // m one too many
            m += static_cast<uint64_t>(low);
            r += signedP & low;
            const int64_t high = ~((r - signedP) >> 63);  // m one too few
            m -= static_cast<uint64_t>(high);
            r -= signedP & high;
            m += r != 0;
            const Wheel::Round round = Wheel::Rounds[m % 30];
            m += round.add;
            const uint64_t pos = (p * m - start) / 30;
            const uint64_t q = p / 30;
            const uint32_t c = Wheel::Classes[p - 30 * q];
            entries[kept] = {static_cast<uint32_t>(q), static_cast<uint32_t>(pos << 6) | (c * 8 + round.k)};
            kept += pos < s.maskBytes && p <= s.top;
        }
        strikeEntries(entries, kept, s.mask, s.maskBytes);
    }
}

}  // namespace PrimeSource::Far
