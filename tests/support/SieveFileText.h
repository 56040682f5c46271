// The text of a sieve file written by hand for a test: a fixed-k family's
// header (the k-factor form for a product k) and one line "k n" per n.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/FamilyOracle.h"

inline std::string fixedKFileText(const FixedKFamily& family, int64_t sievedTo, const std::vector<int64_t>& ns) {
    std::ostringstream text;
    if (!family.kFactors.empty()) {
        text << "ABC ";
        for (uint64_t factor : family.kFactors) text << factor << "*";
        text << "2^$b" << ((family.mode & Mode::PlusE) ? "+" : "-") << "1 //Cribler:";
    }
    text << sievedTo << ":X:1:" << family.base << ":" << family.mode << "\n";
    for (int64_t n : ns) text << (family.kFactors.empty() ? family.k : 1) << " " << n << "\n";
    return text.str();
}
