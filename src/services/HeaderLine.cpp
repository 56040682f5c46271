// Scanning the header the way the sieve reads it, so that the services take
// the files the sieve takes and no other: the plain form and the form of a
// product k, whose value stands behind the "//Cribler:" marker.  The number is
// read strictly (an overflow refuses the line rather than wrap into a wrong
// sieved-to value).
#include "services/HeaderLine.h"

#include <cctype>
#include <cstring>

#include "core/SieveMode.h"
#include "files/SieveLines.h"

namespace HeaderLine {
namespace {
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr const char* Marker = "//Cribler:";
}  // namespace

bool scan(const char* line, Fields& fields) {
    const char* at = line;
    fields.prefix.clear();
    if (const char* marker = std::strstr(line, Marker)) {
        at = marker + std::strlen(Marker);
        fields.prefix.assign(line, at);
    }
    // The five fields, as the sieve's reader takes them.
    SieveLines::Header header;
    int count = 0;
    if (SieveLines::scanHeader(at, count, header) != SieveLines::Scan::Numbers || count < 5 ||
        header.base < 2)
        return false;
    while (isBlank(*at)) ++at;
    const char* number = at;
    if (*at == '+' || *at == '-') ++at;
    if (!isDigit(*at)) return false;
    while (isDigit(*at)) ++at;
    if (!SieveLines::leadingNumber(number, fields.sievedTo)) return false;
    while (isBlank(*at)) ++at;
    const char* restStart = at;
    while (*at != '\0' && !isBlank(*at)) ++at;
    if (at == restStart) return false;
    fields.rest.assign(restStart, at);
    return true;
}

std::string withSievedTo(const Fields& fields, int64_t sievedTo) {
    return fields.prefix + std::to_string(sievedTo) + fields.rest;
}

int64_t modeOf(const std::string& rest) {
    const std::size_t colon = rest.rfind(':');
    int64_t mode = 0;
    if (colon == std::string::npos || !SieveLines::leadingNumber(rest.c_str() + colon + 1, mode)) return 0;
    return mode;
}

bool isFixedK(const std::string& rest) {
    return (static_cast<uint64_t>(modeOf(rest)) & Mode::FixedKMask) != 0;
}
}  // namespace HeaderLine
