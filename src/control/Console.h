// The prompts for the values of a new sieve, over the console readers of
// files/ConsoleInput.h (which this header brings in).  The prompts for the sieve values also check the command line's texts: a text
// already supplied is printed instead of read, then checked like a typed one.
#pragma once

#include <cstdint>
#include <string>

#include "files/ConsoleInput.h"

namespace Console {
bool isDigits(const std::string& text);
bool isProductExpression(const std::string& text);

// The two questions of a new sieve; both use options and params and answer
// from the options without asking when the main loop runs unattended.
bool askGeneralised();  // true: the Doubling form
bool askEvenK();        // true: EvenK

uint32_t promptBase();
void promptFixedValue();
void promptRange();

// Value of the leading decimal digits of a text (0 when there are none), held
// at the largest 64-bit value when the digits go beyond it.
int64_t leadingValue(const std::string& text);
}  // namespace Console
