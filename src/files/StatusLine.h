// The status printer that every engine message goes through: a text may
// start with '#' and a code letter that says how it is shown, never printed.
#pragma once

// Prints text: "#s..." without the code and with a carriage return (the next
// output overwrites it), "#x..." without the code and with a newline, any other
// text unchanged with a newline.  Output goes to standard output.
void ShowStatus(const char* text);
// Formats into one 1024-byte buffer (longer texts are cut) and shows it.
void ShowStatusF(const char* format, ...) __attribute__((format(printf, 1, 2)));
