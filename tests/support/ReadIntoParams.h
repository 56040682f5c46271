// A sieve file read as the continue flow reads it: what SieveFile::read
// returns goes into params.
#pragma once

#include <optional>
#include <string>

#include "core/SieveParams.h"
#include "files/SieveFile.h"

// false, with params as they were, when the reader refused the file.
inline bool readIntoParams(const std::string& name) {
    const std::optional<SieveFile::Contents> read = SieveFile::read(name);
    if (read) read->storeInto(params);
    return read.has_value();
}
