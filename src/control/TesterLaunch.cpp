// The tester launch.  The program ./kvex of the current directory is started
// with execv and a plain argument list: no shell sees the file name or the
// parameters, so nothing the user typed can change what is run.
#include "control/TesterLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace TesterLaunch {
namespace {
const char* const Path = "./kvex";
}  // namespace

Presence find() {
    struct stat status {};
    if (::stat(Path, &status) != 0) return Presence::Missing;
    if (!S_ISREG(status.st_mode) || (status.st_mode & S_IXUSR) == 0) return Presence::NotExecutable;
    return Presence::Ready;
}

std::vector<std::string> arguments(const std::string& outputFile, const std::string& parameters) {
    std::vector<std::string> list{"kvex", outputFile};
    std::size_t at = 0;
    const char* blanks = " \t\n";
    while ((at = parameters.find_first_not_of(blanks, at)) != std::string::npos) {
        std::size_t end = parameters.find_first_of(blanks, at);
        if (end == std::string::npos) end = parameters.size();
        list.push_back(parameters.substr(at, end - at));
        at = end;
    }
    return list;
}

void launch(const std::string& outputFile, const std::string& parameters) {
    std::vector<std::string> list = arguments(outputFile, parameters);
    std::vector<char*> argv;
    for (std::string& word : list) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(Path, argv.data());
    std::printf("...failed!\n");
}
}  // namespace TesterLaunch
