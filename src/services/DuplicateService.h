// Duplicate: copies of one sieve file to be sieved on several machines, each
// over its own range of p.  Copy i starts where copy i - 1 stops (its header
// says sieved to V + (i - 1)R) and its name tells the p where its machine
// stops (V + iR, put in front of the file name); the Merge service later
// combines the sieved copies.
#pragma once

namespace DuplicateService {
// Asks for (or takes from the options) the file, the number of copies and the
// range of p per copy, and writes the copies.  true when they were written;
// false after a message.
bool run();
}  // namespace DuplicateService
