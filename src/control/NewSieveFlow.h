// Setting up a new sieve: output file, mode, type, base, n or k, range and
// chain length, each checked against the parameter rules in their order.
#pragma once

#include "control/SieveFlow.h"

namespace NewSieveFlow {
// Interactive: a failed rule asks for the value again.  Unattended: a failed
// rule ends the sieve, or the process where the prompt itself decides so.  In
// a NextRun of an auto-increment nothing is asked: the next n or k is taken
// and the range of the first run restored.
SieveFlow::Step run();

// Asks for a file name after the first prompt while the name is empty; a name
// supplied earlier is shown instead of read.
void promptFileName(const char* firstPrompt, const char* prompt, std::string& name);
}  // namespace NewSieveFlow
