// "#s" texts end with a carriage return so that the next line overwrites
// them; every other text ends with a newline.
#include "files/StatusLine.h"

#include <cstdarg>
#include <cstdio>

void ShowStatus(const char* text) {
    if (text[0] == '#' && text[1] == 's')
        std::printf("%s\r", text + 2);
    else if (text[0] == '#' && text[1] != '\0')
        std::printf("%s\n", text + 2);
    else
        std::printf("%s\n", text);
}

void ShowStatusF(const char* format, ...) {
    static char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    ShowStatus(buffer);
}
