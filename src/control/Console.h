// Console input and the prompts for the values of a new sieve.  Every answer is
// one line; a prompt shows its default in brackets and an empty answer takes it.
// The prompts for the sieve values also check the command line's texts: a text
// already supplied is printed instead of read, then checked like a typed one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Console {
// Where answers come from.  The program reads standard input; tests point this
// at a string (fmemopen) so that a whole conversation can be replayed.
inline FILE* input = stdin;

// Ends the process at once with the status, without the normal end (so the
// configuration file is not rewritten).  Tests replace it with a routine that
// throws, to watch an unattended failure without losing the test process.
[[noreturn]] void exitNow(int status);
inline void (*exitSeam)(int status) = &exitNow;
// Calls exitSeam; never returns, even when a replacement does.
[[noreturn]] void exitProcess(int status);

// One line of at most MaxTextLength characters; the rest of a longer line is
// read and dropped.  The line ends at a newline, a NUL or the end of input.
// At the end of input with nothing read, the program ends with status 1: every
// prompt would otherwise read empty answers for ever.
std::string readLine();

bool askYesNo(char defaultAnswer);
bool isDigits(const std::string& text);
bool isProductExpression(const std::string& text);

int32_t readInt(const char* prompt, int32_t defaultValue);
int64_t readInt64(const char* prompt, int32_t defaultValue);
double readDouble(const char* prompt, double defaultValue);
int choose(const char* const* items, int count, int defaultChoice);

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
