// Split: a finished sieve file dealt out for primality testing on several
// machines.  Each candidate line goes to one machine, drawn at random with a
// probability proportional to the machine's speed, and every part keeps the
// header line, so each part is itself a sieve file the tester reads.
#pragma once

namespace SplitService {
// Asks for (or takes from the options) the file and the number of machines,
// asks for each machine's speed, and writes the parts.  true when they were
// written; false after a message or when the user cancelled.
bool run();
}  // namespace SplitService
