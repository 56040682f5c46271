// The small primes are found by trial division of the numbers prime to 6 by the
// primes already stored, which is all the table ever needs (a few milliseconds).
#include "core/Tables.h"

namespace Tables {
void build() {
    static constexpr uint32_t first[] = {3, 5, 7, 11, 13, 17, 19, 23, 29};
    int count = 0;
    for (uint32_t prime : first) SmallPrimeTable[count++] = prime;
    uint32_t candidate = 31;
    bool addFour = true;  // 31, 35, 37, 41, 43, ...: alternately +4 and +2
    while (count < SmallPrimeCount) {
        bool isPrime = true;
        for (int i = 1; i < count; ++i) {  // 3 never divides a candidate
            uint32_t q = SmallPrimeTable[i];
            if (q * q > candidate) break;
            if (candidate % q == 0) {
                isPrime = false;
                break;
            }
        }
        if (isPrime) SmallPrimeTable[count++] = candidate;
        candidate += addFour ? 4 : 2;
        addFour = !addFour;
    }
}
}  // namespace Tables
