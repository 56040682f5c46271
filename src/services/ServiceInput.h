// The sieve file that Duplicate and Split work on: its name is asked for (or
// taken from the options) after the service's explanation, and it is opened
// for reading as a stream.
#pragma once

#include <cstdio>
#include <memory>

namespace ServiceInput {
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Prints the explanation and "Cribler file to split : ", takes the name from
// the service file text or reads it, and opens the file; an empty handle
// after "Cannot open file NAME" when it cannot be opened.
File openAsked(const char* explanation);
}  // namespace ServiceInput
