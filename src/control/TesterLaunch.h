// Hands a finished sieve file to the primality tester kvex, which replaces the
// running program.
#pragma once

#include <string>
#include <vector>

namespace TesterLaunch {
// "kvex", the output file, then the words of the tester parameters (split at
// blanks, tabs and newlines; no quoting).
std::vector<std::string> arguments(const std::string& outputFile, const std::string& parameters);

// Whether ./kvex can be launched: it must exist and be a file that its owner
// may execute.
enum class Presence { Ready, Missing, NotExecutable };
Presence find();

// Replaces the program by ./kvex with those arguments.  Returns only when the
// launch failed, after printing "...failed!".
void launch(const std::string& outputFile, const std::string& parameters);
}  // namespace TesterLaunch
