// The sieve catalogue: the 21 families Cribler sieves, by type number.  Each
// number maps to a type code of the mode word, a letter for the tester, and a
// display name in three variants (generalised, doubling, primorial).  The
// tables are constant; everything else is a pure function over them, so the
// menus, the file reader and the sieve start all read the same facts.
// The rules that a new sieve's parameters must pass are in ParameterRules.h
// (included below), one small function per rule.
#pragma once

#include <array>
#include <cstdint>

#include "core/SieveMode.h"

namespace SieveCatalogue {

inline constexpr int NormalTypeCount = 21;
inline constexpr int PrimorialTypeCount = 18;

// By type number: the type code, the letter of the file header, and the names.
extern const std::array<SieveMode, NormalTypeCount> TypeCodes;
extern const std::array<char, NormalTypeCount> TypeLetters;
extern const std::array<const char*, NormalTypeCount> GeneralisedNames;
extern const std::array<const char*, NormalTypeCount> DoublingNames;
extern const std::array<const char*, PrimorialTypeCount> PrimorialNames;

// 18 in primorial mode, 21 in normal mode.
int typeCount(bool primorial);

// The type code of typeIndex with Primorial, Doubling and EvenK added as asked.
// typeIndex must be below typeCount(primorial).
SieveMode modeFor(int typeIndex, bool primorial, bool doubling, bool evenK);

// The type number whose code is modeCode(mode), or -1 when there is none.
int indexOf(SieveMode mode);

// The letter of the code without FixedK and PowerPlusK either, or '\0' when the
// word is not in the catalogue.
char letterOf(SieveMode mode);

bool isFixedK(SieveMode mode);
// The varying variable: 'n' for fixed-k sieves, 'k' for fixed-n sieves.
char varLetterOf(SieveMode mode);

// The primorial name when Primorial is set and k is not a product, else the
// doubling name when Doubling is set, else the generalised name.  "" for a
// typeIndex outside the table it would read.
const char* nameOf(SieveMode mode, int typeIndex, bool kIsProduct);

// Whether the new-sieve flow asks "Generalized chains ?" (normal mode, base
// not 2, types 3 to 7) and "Include even k's ?" (normal mode, base 2, every
// type but 13, 16, 17, 19 and 20).
bool asksGeneralised(int typeIndex, uint32_t base, bool primorial);
bool asksEvenK(int typeIndex, uint32_t base, bool primorial);

// Types 10 to 12, the chains whose length the user chooses.
bool takesChainLength(int typeIndex);

}  // namespace SieveCatalogue
