// The modulo-30 wheel of the prime generator.  A byte of the sieve stands for
// 30 consecutive integers, its eight bits for the residues coprime to 30
// (1, 7, 11, 13, 17, 19, 23, 29), so the multiples of 2, 3 and 5 take no
// room and no strikes.
//
// For a sieving prime p = 30q + r (r one of the eight residues, its "class")
// the multiples p*m with m coprime to 30 are the only ones left to strike,
// and p*m mod 30 depends only on r and m mod 30: which bit a strike clears
// and how far the next multiple lies are table lookups plus a multiple of q.
#pragma once

#include <array>
#include <cstdint>

namespace PrimeSource::Wheel {

constexpr uint32_t Residues[8] = {1, 7, 11, 13, 17, 19, 23, 29};

// The bit of residue x (coprime to 30) within its byte.
constexpr uint32_t bitOf(uint32_t x) {
    for (uint32_t k = 0; k < 8; ++k)
        if (Residues[k] == x) return k;
    return 8;
}

// The same as a table: residue mod 30 -> bit (8 for residues not coprime).
constexpr std::array<uint8_t, 32> makeClasses() {
    std::array<uint8_t, 32> classes{};
    for (uint32_t x = 0; x < 32; ++x) classes[x] = static_cast<uint8_t>(x < 30 ? bitOf(x) : 8);
    return classes;
}
inline constexpr std::array<uint8_t, 32> Classes = makeClasses();

// From m (coprime to 30, class k) to the next such m.
constexpr uint32_t Gaps[8] = {6, 4, 2, 4, 2, 4, 6, 2};

// One step of a prime of class c from a multiple with m of class k: the AND
// mask of the strike, the step in bytes (q * gap + carry) and the next
// combined index c * 8 + (k + 1) mod 8.
struct Step {
    uint8_t mask;
    uint8_t gap;
    uint8_t carry;
    uint8_t next;
};

constexpr std::array<Step, 64> makeSteps() {
    std::array<Step, 64> steps{};
    for (uint32_t c = 0; c < 8; ++c)
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t r = Residues[c];
            uint32_t rho = r * Residues[k] % 30;  // p*m mod 30
            steps[c * 8 + k] = {static_cast<uint8_t>(~(1u << bitOf(rho))), static_cast<uint8_t>(Gaps[k]),
                                static_cast<uint8_t>((rho + r * Gaps[k]) / 30),
                                static_cast<uint8_t>(c * 8 + (k + 1) % 8)};
        }
    return steps;
}
inline constexpr std::array<Step, 64> Steps = makeSteps();

// Within one turn of the wheel (m from 30t + 1 to 30t + 29) the eight
// multiples of p lie at bytes q * (Residues[k] - 1) + Carries[c][k] after the
// first one; a turn advances p bytes.
constexpr uint32_t carryOf(uint32_t c, uint32_t k) { return Residues[c] * Residues[k] / 30; }
constexpr uint8_t maskOf(uint32_t c, uint32_t k) {
    return static_cast<uint8_t>(~(1u << bitOf(Residues[c] * Residues[k] % 30)));
}

// The integer offset from a byte's first integer (30 * byte) of bit b of a
// 64-bit word: 30 * (b / 8) + Residues[b % 8], always below 240.
constexpr std::array<uint8_t, 64> makeWordOffsets() {
    std::array<uint8_t, 64> offsets{};
    for (uint32_t b = 0; b < 64; ++b) offsets[b] = static_cast<uint8_t>(30 * (b / 8) + Residues[b % 8]);
    return offsets;
}
alignas(64) inline constexpr std::array<uint8_t, 64> WordOffsets = makeWordOffsets();

// m -> the first m' >= m coprime to 30, as the increment and the class of m'.
struct Round {
    uint8_t add;
    uint8_t k;
};
constexpr std::array<Round, 30> makeRounds() {
    std::array<Round, 30> rounds{};
    for (uint32_t x = 0; x < 30; ++x) {
        uint32_t add = 0;
        while (bitOf((x + add) % 30) == 8) ++add;
        rounds[x] = {static_cast<uint8_t>(add), static_cast<uint8_t>(bitOf((x + add) % 30))};
    }
    return rounds;
}
inline constexpr std::array<Round, 30> Rounds = makeRounds();

// ceil(start / p) for p from 2^16 to 2^32 and start below 2^64, without a
// division instruction: the quotient from the reciprocal in double precision
// (a relative error of a few units in 2^-53 on a quotient below 2^48 leaves
// it at most one off), corrected by the remainder without a branch.
inline uint64_t quotientAbove(uint64_t start, uint64_t p) {
    const auto signedP = static_cast<int64_t>(p);
    uint64_t m = static_cast<uint64_t>(static_cast<double>(start) * (1.0 / static_cast<double>(p)));
    auto r = static_cast<int64_t>(start - m * p);
    const int64_t low = r >> 63;  // m one too many
    m += static_cast<uint64_t>(low);
    r += signedP & low;
    const int64_t high = ~((r - signedP) >> 63);  // m one too few
    m -= static_cast<uint64_t>(high);
    r -= signedP & high;
    return m + (r != 0);
}

}  // namespace PrimeSource::Wheel
