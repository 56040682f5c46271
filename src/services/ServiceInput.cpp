// Asking for and opening the file of a service.
#include "services/ServiceInput.h"

#include <cstring>

#include "core/ProgramOptions.h"
#include "files/ConsoleInput.h"

namespace ServiceInput {
// Opens the file a service works on and parses its first line. The stream is left just past a
// UTF-8 mark, or at the start when there is none, so readHeader begins on the header text itself.
File openAsked(const char* explanation) {
    std::printf("%s\n\nCribler file to split : ", explanation);
    std::string& name = options.serviceFileText;
    Console::readNameUnlessGiven(name);
    File input(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!input) {
        std::printf("Cannot open file %s\n", name.c_str());
        return input;
    }
    char mark[3];
    // A file shorter than three bytes also comes here; rewind clears the end-of-file state that
    // the short read set.
    if (std::fread(mark, 1, 3, input.get()) != 3 || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0)
        std::rewind(input.get());
    return input;
}

bool readHeader(FILE* input, HeaderLine::Fields& header) {
    char line[1024];
    if (std::fgets(line, sizeof line, input) == nullptr) return false;
    line[std::strcspn(line, "\n")] = '\0';
    return HeaderLine::scan(line, header);
}
}  // namespace ServiceInput
