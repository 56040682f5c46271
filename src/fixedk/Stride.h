// The stride of a fixed-k search: every candidate's position n - nmin lies in
// one class offset (mod g), so the baby steps need only visit that class.
#pragma once

#include <cstdint>

#include "fixedk/SurvivorClasses.h"

namespace FixedK {

struct Stride {
    bool ok = true;        // false: the common divisor could not be brought to 48
    int32_t unreduced = 0; // the divisor that could not (for the message)
    uint32_t offset = 0;
    uint32_t g = 1;
    SurvivorClasses classes;  // the classes modulo small q that hold candidates
};

// Divides g by 2, 3, 5 and 7 (48 first, when it divides g) until it is at most
// 48; false when that cannot be done.
bool reduceStride(int32_t& g);

// From the store: g is the gcd of all candidate positions (position 0 is
// divisible by anything), brought to 48 or less; when the gcd of the
// differences between candidates, brought down the same way, is larger, the
// search takes that one with the first candidate's offset instead (a set of
// odd positions only gets stride 2 rather than 1).  The same pass finds the
// classes that the candidates hold.
Stride strideOfCandidates();

}  // namespace FixedK
