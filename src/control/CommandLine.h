// The command line: options that preset the settings and the sieve values for
// the process.  Sieve values are kept as the texts the user typed; the main
// loop converts and checks them exactly as it does answers at the console.
#pragma once

#include "core/ProgramOptions.h"

namespace CommandLine {
enum class Outcome {
    Continue,     // go on to the main loop
    HelpPrinted,  // a help text was printed: the program ends with status 0
};

// Applies the arguments after the program name, in order, to settings.
// -c and -w also set the run state to RunState::Stop, so that the main loop
// goes straight to the continue or new-file flow.
Outcome parse(int argc, const char* const* argv, ProgramOptions& settings);
}  // namespace CommandLine
