// The next value of an auto-increment.  Primorial sieves step through the
// small prime table (n# only changes at primes); the others add the step, and
// a fixed k is then moved to the parity that its base allows.
#include "control/AutoIncrement.h"

#include <algorithm>

#include "catalogue/ParameterRules.h"
#include "catalogue/SieveCatalogue.h"
#include "core/Tables.h"

namespace AutoIncrement {
std::optional<int32_t> primorialNext(int32_t value, int32_t step) {
    const auto begin = SmallPrimeTable.begin();
    const auto end = begin + SmallPrimeCount;
    const uint32_t bound = static_cast<uint32_t>(std::max(value, 0));
    const int64_t first = std::lower_bound(begin, end, bound) - begin;
    const int64_t place = first + step;
    if (place >= SmallPrimeCount) return std::nullopt;
    return static_cast<int32_t>(SmallPrimeTable[place]);
}

std::optional<int32_t> next(int32_t value, int32_t step, SieveMode mode, uint32_t base,
                            uint32_t stopAt) {
    std::optional<int32_t> result;
    if (mode & Mode::Primorial) {
        result = primorialNext(value, step);
    } else {
        int64_t sum = int64_t{value} + step;
        if (SieveCatalogue::isFixedK(mode) && (sum & 1) == (base & 1)) ++sum;
        // A value the sieve file cannot carry ends the increment.
        if (sum <= ParameterRules::largestFixedValue(mode, base)) result = static_cast<int32_t>(sum);
    }
    if (result && stopAt != 0 && static_cast<uint32_t>(*result) > stopAt) return std::nullopt;
    return result;
}

int64_t exampleNext(int32_t value, int32_t step, SieveMode mode) {
    if (SieveCatalogue::isFixedK(mode)) return int64_t{value} + 2;
    if (mode & Mode::Primorial) {
        const int64_t pastTheTable = int64_t{SmallPrimeTable[SmallPrimeCount - 1]} + 4;
        return primorialNext(value, step).value_or(pastTheTable);
    }
    return int64_t{value} + step;
}
}  // namespace AutoIncrement
