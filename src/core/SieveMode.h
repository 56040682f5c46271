// The mode word: the type code of the family being sieved in its low bits, and
// flags for the variants.  Files store the word unchanged, so these values are
// part of the sieve file format.
#pragma once

#include <cstdint>

using SieveMode = uint32_t;

namespace Mode {
inline constexpr SieveMode PlusE = 0x1;        // B(0)+1; the + sign of fixed-k forms
inline constexpr SieveMode MinusE = 0x2;       // B(0)-1; the - sign of fixed-k forms
inline constexpr SieveMode PlusE1 = 0x4;       // B(1)+1
inline constexpr SieveMode MinusE1 = 0x8;      // B(1)-1
inline constexpr SieveMode PlusE2 = 0x10;      // B(2)+1
inline constexpr SieveMode MinusE2 = 0x20;     // B(2)-1
inline constexpr SieveMode Primorial = 0x40;   // b^n replaced by n# (k by k# for fixed k)
inline constexpr SieveMode PlusFive = 0x80;    // B(0)+5
inline constexpr SieveMode FixedK = 0x100;     // k fixed, n over a range
inline constexpr SieveMode Progression = 0x200;  // b^n+2k-1
inline constexpr SieveMode Doubling = 0x400;   // position 1 is 2k.b^n, not k.b^(n+1)
inline constexpr SieveMode PlusSeven = 0x800;  // B(0)+7
inline constexpr SieveMode TwoKPlusThree = 0x1000;  // 2k.b^n+3
inline constexpr SieveMode OddNOnly = 0x2000;  // only odd n are candidates
inline constexpr SieveMode EvenK = 0x4000;     // even k included (base 2)
inline constexpr SieveMode PowerPlusK = 0x8000;  // b^n+k or b^n-k, k fixed

// The type code is the word without the variant flags.
inline constexpr SieveMode CodeMask = 0xFFFF9BBF;
// The letter ignores FixedK and PowerPlusK as well.
inline constexpr SieveMode LetterMask = 0xFFFF1ABF;
inline constexpr SieveMode FixedKMask = 0x8100;
}  // namespace Mode

inline constexpr SieveMode modeCode(SieveMode mode) { return mode & Mode::CodeMask; }

// Which values of the varying variable are candidates.  Without Primorial,
// FixedK, Progression, EvenK and PowerPlusK, and with base 2 or an odd base,
// only values whose parity differs from the base's (odd k for base 2, even k
// for an odd base); with OddNOnly, only odd n.  Everything else: every value.
inline constexpr bool isParityRestricted(SieveMode mode, uint32_t base) {
    if (mode & Mode::OddNOnly) return true;
    constexpr SieveMode lifting =
        Mode::Primorial | Mode::FixedK | Mode::Progression | Mode::EvenK | Mode::PowerPlusK;
    return (mode & lifting) == 0 && (base == 2 || (base & 1) != 0);
}

// LP and LM (type codes 0x1D and 0x2E), in normal or primorial mode.  In
// normal mode they work with the exponent e = n - 1 (the sieve start lowers
// fixedValue, the flows raise it back to the n the user typed); in primorial
// mode they are built on n#/2.
inline constexpr bool isLuckyForm(SieveMode mode) {
    const SieveMode code = modeCode(mode);
    return code == 0x1D || code == 0x2E;
}
inline constexpr bool lowersExponent(SieveMode mode) {
    return isLuckyForm(mode) && (mode & Mode::Primorial) == 0;
}
inline constexpr bool halvesPrimorial(SieveMode mode) {
    return isLuckyForm(mode) && (mode & Mode::Primorial) != 0;
}

// The Cunningham chains of both kinds and the BiTwin chains, whose length
// the user chooses.
inline constexpr bool isChain(SieveMode mode) {
    const SieveMode code = modeCode(mode);
    return code == 0x2A || code == 0x15 || code == 0x3F;
}
// Their length lies between 3 and this: a longer chain is beyond any tester,
// and would multiply the classes struck per prime without bound.
inline constexpr int32_t MinChainLength = 3;
inline constexpr int32_t MaxChainLength = 100;
