// Scanning the lines of a sieve file.  The file format was defined by what a
// C scanner accepts ("%I64d %d" for a candidate line, "%[^:]:%c:%d:%d:%d" for
// the header), so these scanners accept exactly that: leading blanks, a sign,
// digits, and any run of blanks (or none) between the two numbers.  Unlike the
// C scanner they notice numbers too large for their field and say so, because
// such a line would otherwise turn into a wrong value silently.
#pragma once

#include <cstdint>
#include <string>

namespace SieveLines {

enum class Scan {
    Numbers,     // as many numbers as were scanned
    OutOfRange,  // a number does not fit its field
};

// "%I64d %d": the number of fields scanned (0, 1 or 2) goes to fields.  first
// is 64-bit, second 32-bit; OutOfRange when both are there but one overflows.
Scan scanCandidate(const char* line, int& fields, int64_t& first, int32_t& second);

struct Header {
    std::string firstField;
    char letter = 0;
    int32_t chainLength = 0;
    int32_t base = 0;
    int32_t mode = 0;
};

// "%[^:]:%c:%d:%d:%d": the number of fields scanned (0 to 5).
Scan scanHeader(const char* text, int& fields, Header& header);

// The leading decimal number of text (blanks, a sign, digits; 0 when there are
// no digits).  false when it does not fit 64 bits.
bool leadingNumber(const char* text, int64_t& value);

}  // namespace SieveLines
