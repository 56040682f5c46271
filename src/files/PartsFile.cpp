// Parts files: one name per process, and the leftovers of killed runs told
// apart from the files of sieves still running by their process number.
#include "files/PartsFile.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace PartsFile {
namespace {
constexpr const char* Prefix = "CRIBTEMP.";
constexpr const char* Suffix = ".TMP";

// The process number of a parts file name, 0 for the old fixed name and -1
// for a name of another form.
long processOf(const char* entry) {
    const std::size_t prefix = std::strlen(Prefix), suffix = std::strlen(Suffix);
    const std::size_t length = std::strlen(entry);
    if (std::strcmp(entry, "CRIBTEMP.TMP") == 0) return 0;
    if (length <= prefix + suffix || std::strncmp(entry, Prefix, prefix) != 0 ||
        std::strcmp(entry + length - suffix, Suffix) != 0)
        return -1;
    long process = 0;
    for (std::size_t i = prefix; i < length - suffix; ++i) {
        if (entry[i] < '0' || entry[i] > '9' || process > 99999999) return -1;
        process = process * 10 + (entry[i] - '0');
    }
    return process;
}
}  // namespace

std::string name() { return Prefix + std::to_string(::getpid()) + Suffix; }

void nameLeftovers() {
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir("."), &::closedir);
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing.get())) {
        const long process = processOf(entry->d_name);
        if (process < 0) continue;
        // A process that still runs is sieving its parts now.
        if (process > 0 && (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)) continue;
        // A parts file sieved whole but too large to read back is kept too:
        // it holds the work of its whole range, so it is not called waste.
        std::printf("The file %s was left by a sieve that was stopped while it sieved a range in parts, or "
                    "that could not read back the whole range it had sieved; unless a sieve named it for you "
                    "to split up, it can be deleted.\n",
                    entry->d_name);
    }
}
}  // namespace PartsFile
