/*
 * Works through the far primes batch by batch in scalar code, placing each one's first multiple
 * before any strike.
 */
#include "kernel/PrimeSourceFar.h"

namespace PrimeSource::Far {

// With toy values start 3000 and p 101, m goes from 30 to 31, so 3131 lands in byte 4.
void strikeStretchPortable(const Stretch& s) {
    const uint64_t start = 30 * s.firstByte;
    uint64_t primes[Batch];
    Entry entries[Batch];
    for (uint64_t w = 0;;) {
        const size_t n = readPrimes(s, &w, primes);
        if (n == 0) return;
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = primes[i];
            uint64_t m = Wheel::quotientAbove(start, p);
            const Wheel::Round round = Wheel::Rounds[m % 30];
            m += round.add;
            const uint64_t pos = (p * m - start) / 30;
            const uint64_t q = p / 30;
            const uint32_t c = Wheel::Classes[p - 30 * q];
            entries[kept] = {static_cast<uint32_t>(q), static_cast<uint32_t>(pos << 6) | (c * 8 + round.k)};
            kept += pos < s.maskBytes && p <= s.top;
        }
        // Entries past the mask or above top were overwritten, so their truncated positions never
        // reach here.
        strikeEntries(s, entries, kept);
    }
}

}  // namespace PrimeSource::Far
