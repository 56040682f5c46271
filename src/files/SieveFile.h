// The sieve file: one header line, then one line "k n" per surviving
// candidate in strictly increasing order of the varying value.  The reader
// makes two streaming passes (count and range, then fill the store it chose);
// the writer streams the survivors into a temporary file in the same
// directory and renames it over the sieve file, so the file on disk is always
// a complete save, the old one or the new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SieveMode.h"
#include "core/SieveParams.h"

namespace SieveFile {
// What read found in a file: the header's values (a file without a header
// has the base 0 and the mode 1, every number k+-1, sieved to 1), the range
// and fixed column of its candidates, and whether only one parity of values
// is a candidate.
struct Contents {
    SieveMode mode = 1;
    uint32_t base = 0;
    int32_t chainLength = 1;
    bool kIsProduct = false;
    std::vector<uint64_t> kFactors;
    int64_t sievedTo = 1;
    char varLetter = 'k';
    int64_t rangeMin = 0;  // the first and last candidate
    int64_t rangeMax = 0;
    // n or k as the sieve uses it (the chain types' files carry n + 1).
    int32_t fixedValue = 0;
    bool parityRestricted = false;

    // The step of the flow that asked: the values read, into the sieve's
    // parameters (the letters of the type and typeIndex stay as they are).
    void storeInto(SieveParams& into) const;
};

// Reads name (or "name~" when name cannot be opened) into a new store, and
// returns what it read; nothing after a message.
std::optional<Contents> read(const std::string& name);

// What a save leaves alone and removes besides writing the file.
struct SaveRules {
    // The file whose contents from before the run the output-file check
    // kept as "name~" (with TwoSaveFiles): the saves of the run leave that
    // backup as it is.
    std::string keptBackupOf;
    // The parts file of a new range being sieved (empty: none): a write
    // given up removes it.
    std::string partsFile;
};

// Writes the header (unless append) recording p - 1 as sieved-to, and every
// survivor; compacts the store.  With TwoSaveFiles the previous contents end
// up in "name~", unless that backup holds the file from before the run
// (rules.keptBackupOf).  Retries an output file that cannot be written until
// it can.
void save(const std::string& name, bool append, int64_t p, const SaveRules& rules = {});

// Makes "name~" a second copy of name's contents as they are now, leaving
// name in place: made under a temporary name and renamed over "name~", so
// an older backup goes only when the new one is whole.  false when name does
// not exist or no copy could be made (the older backup then stays).
bool keepBackup(const std::string& name);

// Chain types whose files carry n + 1 in the candidate lines.
bool shiftsExponent(SieveMode mode, uint32_t base);
}  // namespace SieveFile
