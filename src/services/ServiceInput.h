// The sieve file that Duplicate and Split work on: its name is asked for (or
// taken from the options) after the service's explanation, and it is opened
// for reading as a stream, past a UTF-8 byte-order mark as the sieve reads it.
#pragma once

#include <cstdio>
#include <memory>

#include "services/HeaderLine.h"

namespace ServiceInput {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Prints the explanation and "Cribler file to split : ", takes the name from
// the service file text or reads it, and opens the file; an empty handle
// after "Cannot open file NAME" when it cannot be opened.
File openAsked(const char* explanation);

// The first line, read as a 1024-byte line buffer reads it, as a header;
// false when it is none (the sieve refuses a file without one too).
bool readHeader(FILE* input, HeaderLine::Fields& header);
}  // namespace ServiceInput
