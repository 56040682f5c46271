// The header line as the services see it: a leading sieved-to value, then the
// rest of the line up to the first blank (":P:1:2:1" of "1000:P:1:2:1").  The
// services copy the rest unchanged and compare it between files; the mode word
// is its last field.
#pragma once

#include <cstdint>
#include <string>

namespace HeaderLine {
struct Fields {
    int64_t sievedTo = 0;
    std::string rest;
};

// Reads line as a C scanner reads "%I64d%s": blanks, an optional sign and
// digits, then blanks and a run of non-blank characters.  false when either
// part is missing or the number does not fit 64 bits.  A header of the
// k-factor form ("ABC ...") has no leading number and is refused.
bool scan(const char* line, Fields& fields);

// The mode word: the number after the last ':' of the rest (0 when none).
int64_t modeOf(const std::string& rest);

// Fixed-k files vary their second column (mode with FixedK or PowerPlusK).
bool isFixedK(const std::string& rest);
}  // namespace HeaderLine
