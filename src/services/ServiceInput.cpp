// Asking for and opening the file of a service.
#include "services/ServiceInput.h"

#include "core/ProgramOptions.h"
#include "files/ConsoleInput.h"

namespace ServiceInput {
File openAsked(const char* explanation) {
    std::printf("%s\n\nCribler file to split : ", explanation);
    std::string& name = options.serviceFileText;
    Console::readUnlessGiven(name);
    File input(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!input) std::printf("Cannot open file %s\n", name.c_str());
    return input;
}
}  // namespace ServiceInput
