// Reading answers at the console: one line at a time, a yes/no question, the
// typed numbers and the numbered-menu chooser.  They sit below the engines'
// callers so that the menus of the program and the services share them; a
// prompt shows its default in brackets and an empty answer takes it.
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

// A typed file or directory name: a line without the blanks around it.
std::string readName();

bool askYesNo(char defaultAnswer);

// A text supplied earlier (on the command line, say) is printed with a
// newline in place of the answer; an empty one is read.
void readUnlessGiven(std::string& text);
// The same for a name, read with readName.
void readNameUnlessGiven(std::string& name);

int32_t readInt(const char* prompt, int32_t defaultValue);
int64_t readInt64(const char* prompt, int32_t defaultValue);
double readDouble(const char* prompt, double defaultValue);
int choose(const char* const* items, int count, int defaultChoice);
}  // namespace Console
