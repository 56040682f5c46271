// The temporary sieve file of a new range sieved in parts.  Its name carries
// the process number, so two sieves started in one directory never share it;
// the sieve start removes it when the parts are read back or abandoned, and
// one that a killed run left behind is named at the next start.
#pragma once

#include <string>

namespace PartsFile {
// "CRIBTEMP.<process number>.TMP".
std::string name();

// Names every parts file in the current directory whose run has ended without
// removing it (its process is gone), and the old fixed name CRIBTEMP.TMP.
void nameLeftovers();
}  // namespace PartsFile
