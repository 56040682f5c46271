// The header line as the services see it: a leading sieved-to value, then the
// rest of the line up to the first blank (":P:1:2:1" of "1000:P:1:2:1").  The
// header of a product k keeps the tester's expression in front of the value
// ("ABC 3*5*7*2^$b+1 //Cribler:" of "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321").
// The services copy the prefix and the rest unchanged and compare them between
// files; the mode word is the last field of the rest.
#pragma once

#include <cstdint>
#include <string>

namespace HeaderLine {
struct Fields {
    std::string prefix;  // up to and including "//Cribler:", or empty
    int64_t sievedTo = 0;
    std::string rest;
};

// Reads line as the sieve reads a header: the value as "%I64d", then the
// five fields of a sieve's header with a base of at least 2.  false when it is
// no such header (a candidate line, say) or the value does not fit 64 bits.
bool scan(const char* line, Fields& fields);

// The header line of fields with another sieved-to value, without its newline.
std::string withSievedTo(const Fields& fields, int64_t sievedTo);

// The mode word: the number after the last ':' of the rest (0 when none).
int64_t modeOf(const std::string& rest);

// Fixed-k files vary their second column (mode with FixedK or PowerPlusK).
bool isFixedK(const std::string& rest);
}  // namespace HeaderLine
