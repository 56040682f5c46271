// Cribler.ini: the settings kept from one run of the program to the next, one
// "Key = value" line each, in the current directory.
#pragma once

#include "core/ProgramOptions.h"

namespace ConfigFile {
inline constexpr const char* FileName = "Cribler.ini";

// Applies the lines of Cribler.ini to settings; a missing file changes nothing.
void load(ProgramOptions& settings);
// Rewrites Cribler.ini from settings; a file that cannot be written is skipped.
void save(const ProgramOptions& settings);
}  // namespace ConfigFile
