// Scanners for the header and candidate lines, written out by hand: they run
// twice per line of files of tens of millions of lines, and they must report
// overflow, which the C scanner leaves undefined.
#include "files/SieveLines.h"

#include <limits>

namespace SieveLines {
namespace {
// The blanks of the C locale, without a locale lookup per character.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Number { Missing, Read, TooLarge };

// A signed decimal after optional blanks, like "%d": at least one digit.
// Advances text past it when read.  Up to 18 digits cannot overflow and are
// taken without a bound check; only longer runs are checked digit by digit.
Number readNumber(const char*& text, int64_t low, int64_t high, int64_t& value) {
    const char* s = text;
    while (isBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!isDigit(*s)) return Number::Missing;
    // Accumulate towards the sign's bound: the magnitude of INT64_MIN fits.
    const uint64_t limit = negative ? uint64_t(-(low + 1)) + 1 : uint64_t(high);
    uint64_t magnitude = 0;
    const char* quick = s + 18;
    for (; s < quick && isDigit(*s); ++s) magnitude = magnitude * 10 + unsigned(*s - '0');
    bool tooLarge = false;
    for (; isDigit(*s); ++s) {
        const unsigned digit = unsigned(*s - '0');
        if (magnitude > (limit - digit) / 10) tooLarge = true;
        else magnitude = magnitude * 10 + digit;
    }
    text = s;
    if (tooLarge || magnitude > limit) return Number::TooLarge;
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return Number::Read;
}

constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int64_t Max32 = std::numeric_limits<int32_t>::max();

// One "%d" field of the header, preceded by the literal ':' unless first.
bool headerNumber(const char*& s, int32_t& field, Scan& scan) {
    if (*s != ':') return false;
    ++s;
    int64_t value = 0;
    const Number number = readNumber(s, Min32, Max32, value);
    if (number == Number::TooLarge) scan = Scan::OutOfRange;
    if (number != Number::Read) return false;
    field = int32_t(value);
    return true;
}
}  // namespace

Scan scanCandidate(const char* line, int& fields, int64_t& first, int32_t& second) {
    fields = 0;
    const char* s = line;
    const Number a = readNumber(s, Min64, Max64, first);
    if (a == Number::Missing) return Scan::Numbers;
    fields = 1;
    int64_t value = 0;
    const Number b = readNumber(s, Min32, Max32, value);
    if (b == Number::Missing) return Scan::Numbers;
    fields = 2;
    if (a == Number::TooLarge || b == Number::TooLarge) return Scan::OutOfRange;
    second = int32_t(value);
    return Scan::Numbers;
}

Scan scanHeader(const char* text, int& fields, Header& header) {
    fields = 0;
    Scan scan = Scan::Numbers;
    const char* s = text;
    const char* start = s;
    while (*s != '\0' && *s != ':') ++s;
    if (s == start) return scan;
    header.firstField.assign(start, s);
    fields = 1;
    if (*s != ':' || s[1] == '\0') return scan;
    header.letter = s[1];
    s += 2;
    fields = 2;
    if (!headerNumber(s, header.chainLength, scan)) return scan;
    fields = 3;
    if (!headerNumber(s, header.base, scan)) return scan;
    fields = 4;
    if (!headerNumber(s, header.mode, scan)) return scan;
    fields = 5;
    return scan;
}

bool leadingNumber(const char* text, int64_t& value) {
    value = 0;
    return readNumber(text, Min64, Max64, value) != Number::TooLarge;
}

}  // namespace SieveLines
