// The sieve file: one header line, then one line "k n" per surviving
// candidate in strictly increasing order of the varying value.  The reader
// makes two streaming passes (count and range, then fill the store it chose);
// the writer streams the survivors into a temporary file in the same
// directory and renames it over the sieve file, so the file on disk is always
// a complete save, the old one or the new one.
#pragma once

#include <cstdint>
#include <string>

#include "core/SieveMode.h"

namespace SieveFile {
// Reads name (or "name~" when name cannot be opened) into params and a new
// store.  false after a message; params may then be partly overwritten.
bool read(const std::string& name);

// Writes the header (unless append) recording p - 1 as sieved-to, and every
// survivor; compacts the store.  With TwoSaveFiles the previous contents end
// up in "name~".  Retries an output file that cannot be written until it can.
void save(const std::string& name, bool append, int64_t p);

// Chain types whose files carry n + 1 in the candidate lines.
bool shiftsExponent(SieveMode mode, uint32_t base);
}  // namespace SieveFile
