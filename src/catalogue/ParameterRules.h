// The rules that the parameters of a new sieve must pass, one function per
// rule so that the main loop can apply them in its own order, retry one rule on
// its own after a new answer, and decide for itself whether a failure asks
// again or ends the run.  Each check returns the rule's message exactly as the
// console shows it, or an empty text when the value passes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SieveMode.h"
#include "core/SieveParams.h"

namespace ParameterRules {

// Type number in 0 .. typeCount(primorial)-1:
// "%d : Invalid type of sieve.\n" (the main loop shows it unattended only).
std::string checkTypeNumber(int64_t number, bool primorial);

// A product k ("3*5*7") is allowed only for the fixed-k words (FixedK) of
// normal mode with base 2: "This ought to be a k.2^n fixed k sieve...\n".
std::string checkProductK(SieveMode mode, uint32_t base);

// The factors of a product k: the text split at each '*', each piece read as a
// leading 64-bit decimal number (an empty piece reads 0), in the order given.
std::vector<uint64_t> splitProduct(std::string_view text);

// Takes a product k into the sieve: kFactors from the text, kIsProduct set,
// fixedValue 1 and Primorial added to the word (0x101 becomes 0x141).
void takeProductK(SieveParams& sieve, std::string_view text);

// A fixed-k sieve of normal mode with an odd base needs an even k:
// "k ought to be even for that fixed k sieve.\n".
std::string checkFixedKParity(SieveMode mode, uint32_t base, int64_t k);

// The primorial argument (n, or k of the PrimoProth types) is at most the last
// prime of SmallPrimeTable; the message carries the limit and its digit count.
inline constexpr int32_t PrimorialMaximum = 274579;
int32_t primorialMaximumDigits();  // 119248
std::string checkPrimorialArgument(int64_t value);
// One time in five the refusal above is followed by this aside.
bool primorialAsideDrawn();
extern const char* const PrimorialAside;
// The largest prime of SmallPrimeTable not above value (the table must be
// built); 0 when value is below 3, which has no such prime and is refused.
int32_t primeAtMost(int64_t value);
// "Prime value for k = %d\n" for FixedK words, else "Prime value for n = %d\n".
std::string primeValueMessage(SieveMode mode, int32_t prime);

// The base rules, applied in this order; each one is retried on its own.
// 3-tuple and 4-tuple (word 0x83 or 0x883): base not a multiple of 5.
std::string checkBaseForFive(SieveMode mode, uint32_t base);
// 4-tuple (word 0x883): base not a multiple of 7.
std::string checkBaseForSeven(SieveMode mode, uint32_t base);
// 2k.b^n+3 (word 0x1001): base not a multiple of 3.
std::string checkBaseForThree(SieveMode mode, uint32_t base);
// k.b^n+-1 with k fixed, normal mode, k not a product: base at most 255255.
inline constexpr uint32_t FixedKBaseMaximum = 255255;
std::string checkFixedKBase(SieveMode mode, uint32_t base);

// Every word: a base of 0 or 1 makes every number k+-1, and the sieve file
// keeps the base in a signed 32-bit field.
inline constexpr uint32_t BaseMinimum = 2;
inline constexpr uint32_t BaseMaximum = 2147483647;
std::string checkBaseInRange(SieveMode mode, uint32_t base);

using BaseRule = std::string (*)(SieveMode mode, uint32_t base);
inline constexpr std::array<BaseRule, 5> BaseRules = {
    checkBaseForFive, checkBaseForSeven, checkBaseForThree, checkFixedKBase, checkBaseInRange};

// The largest values a sieve file carries and reads back.  n, and the k of a
// fixed-k sieve, sit in a signed 32-bit column whose largest value the reader
// takes for a number that did not fit, so they stop one below it; the chain
// types write n + 1 (one less again for the user's n of the chains 10 to 12,
// whose n is not lowered before it is written).  A varying k must stay below
// the stores' empty mark, and b^n+2k-1 doubles it.  A factor of a product k
// is read back as a positive signed 64-bit number.
inline constexpr int64_t LargestColumnValue = 2147483646;
inline constexpr int64_t LargestVaryingK = 9223372036854775806;
inline constexpr int64_t LargestProgressionK = int64_t{1} << 62;
inline constexpr uint64_t LargestFactor = 9223372036854775807;
int64_t largestFixedValue(SieveMode mode, uint32_t base);
int64_t largestRangeValue(SieveMode mode);

// A value typed as digits (any number of them) against its limit:
// "%c = %s is too large : the largest %c this sieve takes is %lld.\n".
std::string checkFixedValueSize(SieveMode mode, uint32_t base, std::string_view digits);
std::string checkRangeValueSize(SieveMode mode, std::string_view digits);

// k = 0 makes every number 1 (or b^n): "k must be at least 1.\n".
std::string checkFixedKNotZero(SieveMode mode, int64_t k);

// A product k: every factor from 1 to LargestFactor, none empty; the message
// names the factor at fault.
std::string checkProductFactors(std::string_view text);

// The range: "High limit must be >= Low limit !\n" when high < low.
std::string checkRangeOrder(int64_t low, int64_t high);

// Chain length of types 10 to 12: at least 3, and 3 for an empty answer.
inline constexpr int32_t ChainLengthMinimum = 3;

}  // namespace ParameterRules
