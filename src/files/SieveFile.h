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
// up in "name~", unless that backup holds the file from before the run
// (runValues.keptBackupOf), which every save of the run leaves alone.  Retries an output file that cannot be written until it can.
void save(const std::string& name, bool append, int64_t p);

// Makes "name~" a second copy of name's contents as they are now, leaving
// name in place: made under a temporary name and renamed over "name~", so
// an older backup goes only when the new one is whole.  false when name does
// not exist or no copy could be made (the older backup then stays).
bool keepBackup(const std::string& name);

// Chain types whose files carry n + 1 in the candidate lines.
bool shiftsExponent(SieveMode mode, uint32_t base);
}  // namespace SieveFile
