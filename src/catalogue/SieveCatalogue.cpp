// The catalogue tables and the functions that read them.  A type is found from
// a mode word by masking off the variant flags and searching the 21 codes; the
// letter search masks FixedK and PowerPlusK as well, so k fixed and n fixed
// forms of one sign share their letter.
#include "catalogue/SieveCatalogue.h"

namespace SieveCatalogue {

// The position is the type number and ties this table to the letters and names below.
// asksGeneralised, asksEvenK and takesChainLength also hard-code positions, so a reordering must
// change them all. The codes must stay distinct, since indexOf returns the first match.
const std::array<SieveMode, NormalTypeCount> TypeCodes = {
    0x1,   0x2,   0x3,   0xA,   0x5,   0xF,    0xB,   0x7,    0x1D,   0x2E,  0x2A,
    0x15,  0x3F,  0x200, 0x83,  0x883, 0x101,  0x102, 0x1001, 0x8001, 0x8002,
};

// A letter does not identify a type: 'T' stands at 2, 14 and 15.
const std::array<char, NormalTypeCount> TypeLetters = {
    'P', 'M', 'T', 'S', 'C', 'B', 'J', 'K', 'Y', 'Z', '1',
    '2', '3', 'A', 'T', 'T', 'P', 'M', 'P', 'P', 'M',
};

const std::array<const char*, NormalTypeCount> GeneralisedNames = {
    "k.b^n+1",
    "k.b^n-1",
    "Twin: k.b^n+/-1",
    "SG: k.b^n-1 & k.b^(n+1)-1",
    "CC: k.b^n+1 & k.b^(n+1)+1",
    "BiTwin: k.b^n+/-1 & k.b^(n+1)+/-1",
    "Twin/SG: k.b^n+/-1 & k.b^(n+1)-1",
    "Twin/CC: k.b^n+/-1 & k.b^(n+1)+1",
    "LP: k.b^n+/-1 & k.b^(n-1)+1 & k.b^(n+1)+1",
    "LM: k.b^n+/-1 & k.b^(n-1)-1 & k.b^(n+1)-1",
    "CC 1st kind",
    "CC 2nd kind",
    "BiTwin",
    "AP: b^n+2k-1 (-2 if b is odd)",
    "3-tuple: k.b^n+/-1 & k.b^n+5",
    "4-tuple: k.b^n+/-1, +5, +7",
    "k.b^n+1 with k fixed",
    "k.b^n-1 with k fixed",
    "SG: k.b^n+1 & 2k.b^n+3",
    "b^n+k with k fixed",
    "b^n-k with k fixed",
};

// The doubling names differ from the generalised ones only for types 3 to 7,
// where position 1 is 2k.b^n instead of k.b^(n+1).
const std::array<const char*, NormalTypeCount> DoublingNames = [] {
    // Starting from a copy keeps the remaining entries identical to the generalised names.
    std::array<const char*, NormalTypeCount> names = GeneralisedNames;
    names[3] = "SG: k.b^n-1 & 2k.b^n-1";
    names[4] = "CC: k.b^n+1 & 2k.b^n+1";
    names[5] = "BiTwin: k.b^n+/-1 & 2k.b^n+/-1";
    names[6] = "Twin/SG: k.b^n+/-1 & 2k.b^n-1";
    names[7] = "Twin/CC: k.b^n+/-1 & 2k.b^n+1";
    return names;
}();

// Types 18 to 20 have no primorial form, so this table is shorter and nameOf checks its size
// separately.
const std::array<const char*, PrimorialTypeCount> PrimorialNames = {
    "k.n#+1",
    "k.n#-1",
    "Twin: k.n#+/-1",
    "SG: k.n#-1 & 2.k.n#-1",
    "CC: k.n#+1 & 2.k.n#+1",
    "BiTwin: k.n#+/-1 & 2.k.n#+/-1",
    "Twin/SG: k.n#+/-1 & 2.k.n#-1",
    "Twin/CC: k.n#+/-1 & 2.k.n#+1",
    "LP: k.n#+/-1 & (1/2).k.n#+1 & 2.k.n#+1",
    "LM: k.n#+/-1 & (1/2).k.n#-1 & 2.k.n#-1",
    "CC 1st kind",
    "CC 2nd kind",
    "BiTwin",
    "AP: n#+2k-1",
    "3-tuple: k.n#/5+/-1 & k.n#/5+5",
    "4-tuple: k.n#/35+/-1, +5, +7",
    "PrimoProth: k#.2^n+1 with k fixed",
    "PrimoProth: k#.2^n-1 with k fixed",
};

int typeCount(bool primorial) { return primorial ? PrimorialTypeCount : NormalTypeCount; }

SieveMode modeFor(int typeIndex, bool primorial, bool doubling, bool evenK) {
    // at() throws for a negative index, which becomes a huge size_t, and for 21 or more. It does
    // not stop 18 to 20 with primorial set; the caller must keep to typeCount.
    SieveMode mode = TypeCodes.at(static_cast<std::size_t>(typeIndex));
    if (primorial) mode |= Mode::Primorial;
    if (doubling) mode |= Mode::Doubling;
    if (evenK) mode |= Mode::EvenK;
    return mode;
}

int indexOf(SieveMode mode) {
    // Stripping the flags lets a variant find its base type: 0x141, which is 0x101 with Primorial,
    // gives 16.
    const SieveMode code = modeCode(mode);
    for (int i = 0; i < NormalTypeCount; ++i)
        if (TypeCodes[static_cast<std::size_t>(i)] == code) return i;
    return -1;
}

char letterOf(SieveMode mode) {
    const SieveMode code = mode & Mode::LetterMask;
    for (int i = 0; i < NormalTypeCount; ++i)
        if ((TypeCodes[static_cast<std::size_t>(i)] & Mode::LetterMask) == code)
            return TypeLetters[static_cast<std::size_t>(i)];
    return '\0';
}

bool isFixedK(SieveMode mode) { return (mode & Mode::FixedKMask) != 0; }

char varLetterOf(SieveMode mode) { return isFixedK(mode) ? 'n' : 'k'; }

const char* nameOf(SieveMode mode, int typeIndex, bool kIsProduct) {
    // indexOf returns -1 for an unknown word; catching it here, before the cast to an unsigned
    // index, gives an empty name.
    if (typeIndex < 0) return "";
    const auto index = static_cast<std::size_t>(typeIndex);
    // A product k carries the Primorial bit although it is a k.2^n sieve. For 0x141 and type 16,
    // kIsProduct selects "k.b^n+1 with k fixed" instead of the PrimoProth name.
    if ((mode & Mode::Primorial) && !kIsProduct)
        return index < PrimorialNames.size() ? PrimorialNames[index] : "";
    if (index >= GeneralisedNames.size()) return "";
    return (mode & Mode::Doubling) ? DoublingNames[index] : GeneralisedNames[index];
}

bool asksGeneralised(int typeIndex, uint32_t base, bool primorial) {
    // For base 2 the two chain forms coincide, so there is nothing to ask. For base 10 they
    // differ: with k=3 and n=2, k.b^(n+1) is 3000 but 2k.b^n is 600.
    return !primorial && base != 2 && typeIndex >= 3 && typeIndex <= 7;
}

bool asksEvenK(int typeIndex, uint32_t base, bool primorial) {
    // With base 2 an even k repeats a smaller k at a larger n: 6.2^4 and 3.2^5 are both 96.
    if (primorial || base != 2) return false;
    switch (typeIndex) {
        // Type 13 adds 2k instead of multiplying by k, and the other four have a fixed k, so there
        // are no even k's in a range to include.
        case 13: case 16: case 17: case 19: case 20: return false;
        default: return true;
    }
}

bool takesChainLength(int typeIndex) { return typeIndex >= 10 && typeIndex <= 12; }

}  // namespace SieveCatalogue
