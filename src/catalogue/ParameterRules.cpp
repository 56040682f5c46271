// The parameter rules.  Each check is a pure test of one condition on the
// values it is given, returning the message it would show; the callers own the
// prompting, so the same check serves typed answers and command-line texts.
#include "catalogue/ParameterRules.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "catalogue/SieveCatalogue.h"
#include "core/Tables.h"
#include "core/TextChecks.h"

namespace ParameterRules {
namespace {
// The attribute has the compiler check each call's arguments against its pattern: parameter 1 is
// the pattern and the variadic arguments start at 2.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    // vsnprintf cuts longer text to 511 characters and a terminator. The callers that echo user
    // input therefore cap it at 400 characters, which leaves room for the rest of their message.
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

}  // namespace

std::string checkTypeNumber(int64_t number, bool primorial) {
    // The limit depends on the mode: number 18 passes in normal mode, which has 21 types, and
    // fails in primorial mode, which has 18.
    if (number >= 0 && number < SieveCatalogue::typeCount(primorial)) return {};
    return format("%lld : Invalid type of sieve.\n", static_cast<long long>(number));
}

std::string checkProductK(SieveMode mode, uint32_t base) {
    // This has to be tested before takeProductK, which adds Primorial to the word; the same sieve
    // would fail here afterwards.
    if ((mode & Mode::FixedK) && base == 2 && !(mode & Mode::Primorial)) return {};
    return "This ought to be a k.2^n fixed k sieve...\n";
}

std::vector<uint64_t> splitProduct(std::string_view text) {
    std::vector<uint64_t> factors;
    for (;;) {
        const std::size_t star = text.find('*');
        // With no '*' left, star is npos and substr yields the whole remainder, so the last piece
        // needs no separate case. "3*5" gives 3 and 5, and "3*" gives 3 and 0.
        factors.push_back(TextChecks::leadingNumber<uint64_t>(text.substr(0, star)));
        if (star == std::string_view::npos) return factors;
        text.remove_prefix(star + 1);
    }
}

void takeProductK(SieveParams& sieve, std::string_view text) {
    sieve.kFactors = splitProduct(text);
    sieve.kIsProduct = true;
    // The factors now carry k. The Primorial bit set below exempts the sieve from
    // checkFixedKParity and checkFixedKBase, which both skip primorial words.
    sieve.fixedValue = 1;
    sieve.mode |= Mode::Primorial;
}

std::string checkFixedKParity(SieveMode mode, uint32_t base, int64_t k) {
    const bool applies = SieveCatalogue::isFixedK(mode) && !(mode & Mode::Primorial);
    // An odd k with an odd base makes k.b^n odd, so adding or subtracting 1 always gives an even
    // number: 3.5^1+1 is 16.
    if (!applies || base % 2 == 0 || k % 2 == 0) return {};
    return "k ought to be even for that fixed k sieve.\n";
}

int32_t primorialMaximumDigits() {
    // The natural logarithm of p# is close to p, so a factor of about log10(e) turns the prime
    // into a digit count. The cast drops the fraction.
    return static_cast<int32_t>(PrimorialMaximum * 0.4342944994430173);
}

std::string checkPrimorialArgument(int64_t value) {
    if (value <= PrimorialMaximum) return {};
    return format(
        "The maximum value for a primorial is %d#.\n"
        "What are you thinking of? That has got about %d decimal digits!\n",
        PrimorialMaximum, primorialMaximumDigits());
}

// Each call draws afresh, so a caller that needs the answer twice must keep it.
bool primorialAsideDrawn() { return std::rand() % 5 == 2; }

const char* const PrimorialAside =
    "Don't curse *me*, blame the idiot who wrote me!\n"
    "Actually, now you have got me into this particular bit of code, it all comes flooding back.\n"
    "Aah, those sweet memories of long debugging sessions into the night...\n";

int32_t primeAtMost(int64_t value) {
    // Without this return a small value could make upper_bound yield the first entry, and stepping
    // back from it would leave the table.
    if (value < 3) return 0;
    const auto end = SmallPrimeTable.begin() + SmallPrimeCount;
    // Clamping comes before the narrowing to 32 bits; otherwise a value such as 2^32+7 would wrap
    // to 7.
    const auto limit = static_cast<uint32_t>(std::min<int64_t>(value, PrimorialMaximum));
    // The search finds the first prime greater than limit, so the entry before it is the answer:
    // 10 finds 11 and returns 7, and 7 itself also returns 7.
    const auto above = std::upper_bound(SmallPrimeTable.begin(), end, limit);
    return static_cast<int32_t>(*(above - 1));
}

std::string primeValueMessage(SieveMode mode, int32_t prime) {
    return format("Prime value for %c = %d\n", (mode & Mode::FixedK) ? 'k' : 'n', prime);
}

std::string checkBaseForFive(SieveMode mode, uint32_t base) {
    // The whole word is compared, so a variant flag such as Primorial takes the sieve out of this
    // rule. With base 10, k.10^n is a multiple of 5 for n of 1 or more, and adding 5 keeps it one.
    if ((mode != 0x83 && mode != 0x883) || base % 5 != 0) return {};
    return format("5 will always divide k.%u^n+5 - choose a different base.\n", base);
}

std::string checkBaseForSeven(SieveMode mode, uint32_t base) {
    if (mode != 0x883 || base % 7 != 0) return {};
    return format("7 will always divide k.%u^n+7 - choose a different base.\n", base);
}

std::string checkBaseForThree(SieveMode mode, uint32_t base) {
    if (mode != 0x1001 || base % 3 != 0) return {};
    return format("3 will always divide 2k.%u^n+3 - choose a different base.\n", base);
}

std::string checkFixedKBase(SieveMode mode, uint32_t base) {
    const SieveMode code = modeCode(mode);
    // modeCode drops the variant flags, so Primorial has to be tested on the full word.
    const bool applies = !(mode & Mode::Primorial) && (code == 0x101 || code == 0x102);
    if (!applies || base <= FixedKBaseMaximum) return {};
    return "The fixed k sieves requires the base to be <= 255255 at the moment.\n";
}

// The mode is unused but keeps the signature that BaseRule requires for the BaseRules table.
std::string checkBaseInRange(SieveMode, uint32_t base) {
    if (base >= BaseMinimum && base <= BaseMaximum) return {};
    return format("The base must lie between %u and %u - choose a different base.\n", BaseMinimum,
                  BaseMaximum);
}

int64_t largestFixedValue(SieveMode mode, uint32_t base) {
    if (SieveCatalogue::isFixedK(mode)) return LargestColumnValue;
    // Here the second term has exponent n+1. Base 2 counts even with Doubling set, because 2k.2^n
    // equals k.2^(n+1). The limit then drops to 2147483645, so that n+1 still fits the column.
    const bool shifted = (mode & (Mode::PlusE2 | Mode::MinusE2)) != 0 && (mode & Mode::Primorial) == 0 &&
                         (base == 2 || (mode & Mode::Doubling) == 0);
    return shifted && !lowersExponent(mode) ? LargestColumnValue - 1 : LargestColumnValue;
}

int64_t largestRangeValue(SieveMode mode) {
    if (SieveCatalogue::isFixedK(mode)) return LargestColumnValue;
    // At the progression limit of 2^62, 2k-1 is 2^63-1, the largest signed 64-bit value.
    return (mode & Mode::Progression) ? LargestProgressionK : LargestVaryingK;
}

namespace {
// Digits beyond 64 bits are held at the largest value, which exceeds every limit.
std::string checkSize(char letter, std::string_view digits, int64_t largest) {
    if (TextChecks::leadingNumber<uint64_t>(digits) <= static_cast<uint64_t>(largest)) return {};
    // A string_view need not end in a null, so the precision both bounds the read and limits the
    // echoed length.
    return format("%c = %.*s is too large : the largest %c this sieve takes is %lld.\n", letter,
                  static_cast<int>(std::min<std::size_t>(digits.size(), 400)), digits.data(), letter,
                  static_cast<long long>(largest));
}
}  // namespace

std::string checkFixedValueSize(SieveMode mode, uint32_t base, std::string_view digits) {
    // The letter is that of the fixed variable, the opposite of varLetterOf, which
    // checkRangeValueSize uses.
    return checkSize(SieveCatalogue::isFixedK(mode) ? 'k' : 'n', digits, largestFixedValue(mode, base));
}

std::string checkRangeValueSize(SieveMode mode, std::string_view digits) {
    return checkSize(SieveCatalogue::varLetterOf(mode), digits, largestRangeValue(mode));
}

std::string checkFixedKNotZero(SieveMode mode, int64_t k) {
    if (!SieveCatalogue::isFixedK(mode) || k != 0) return {};
    return "k must be at least 1.\n";
}

std::string checkProductFactors(std::string_view text) {
    for (;;) {
        const std::size_t star = text.find('*');
        const std::string_view piece = text.substr(0, star);
        const uint64_t factor = TextChecks::leadingNumber<uint64_t>(piece);
        // The digit test is needed because leadingNumber reads only the leading digits of a piece.
        // Empty pieces are refused too, so "3**5", "3*" and an empty text all fail, whereas
        // splitProduct would accept them with a factor of 0.
        if (piece.empty() || !TextChecks::isDigits(piece) || factor < 1 || factor > LargestFactor)
            return format("The factor '%.*s' of k must lie between 1 and %llu.\n",
                          static_cast<int>(std::min<std::size_t>(piece.size(), 400)), piece.data(),
                          static_cast<unsigned long long>(LargestFactor));
        if (star == std::string_view::npos) return {};
        text.remove_prefix(star + 1);
    }
}

std::string checkRangeOrder(int64_t low, int64_t high) {
    // Equal limits pass and describe a range of one value.
    if (high >= low) return {};
    return "High limit must be >= Low limit !\n";
}

}  // namespace ParameterRules
