// The sizes of the numbers of a sieve, which decide three things at the start
// of a run: the digits message, the root limit (no prime above the
// square root of the largest number can remove anything that is not itself
// prime) and tiny mode (a prime may equal one of the numbers).
#pragma once

#include <cstdint>

#include "core/RunContext.h"

namespace RunLimits {
// "Sieving numbers with ... decimal digits".
void showDigitsMessage();
// The run's rootLimit, pLimitIsRoot (and params.pLimit), tinyMode and tiny
// values, with the message of the family when tiny.
void applyRootLimitAndTinyTest(RunContext& run);
// b^e * x, wrapping modulo 2^64, with the run's base.
int64_t exactPowerTimes(uint32_t e, int64_t x);
// The primorial part P modulo 2^64 (its two lowest 48-bit limbs).
int64_t primorialValue();
// ln of the largest multiplier of k among the positions of the family,
// relative to position 0: the chains reach b^(length-1) or 2^(length-1).
long double extraPositionsLog();
}  // namespace RunLimits
