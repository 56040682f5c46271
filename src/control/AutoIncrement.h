// The auto-increment: after a sieve that ended by itself, the same sieve again
// with the next n (or k), written to a file named after that value.
#pragma once

#include <cstdint>
#include <optional>

#include "core/SieveMode.h"

namespace AutoIncrement {
// The prime `step` places after the first prime of SmallPrimeTable that is not
// below value; nothing when that place is past the end of the table.
std::optional<int32_t> primorialNext(int32_t value, int32_t step);

// The value that follows value, or nothing when the limit is reached (the end
// of the prime table, or past stopAt when stopAt is not 0).  A fixed k keeps
// the parity its base needs: odd for even bases (k.2^n+1 with k even is only a
// smaller k with a larger n), even for odd bases (odd k gives even numbers).
std::optional<int32_t> next(int32_t value, int32_t step, SieveMode mode, uint32_t base,
                            uint32_t stopAt);

// The value after value shown in the plan's second example name: value + 2 for
// a fixed k, the next table prime (or the last one plus 4) for a primorial.
int64_t exampleNext(int32_t value, int32_t step, SieveMode mode);
}  // namespace AutoIncrement
