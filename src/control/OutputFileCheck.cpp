// The output file before a run.  The write test opens the file for appending,
// which creates it when missing and leaves an existing one as it is: a sieve
// continued into its own input file keeps its only copy on disk until the run
// saves over it, instead of losing it for up to half an hour.  The backup of
// an existing file is a second copy beside it, kept for the whole run.
#include "control/OutputFileCheck.h"

#include <sys/stat.h>

#include <cstdio>

#include "control/Console.h"
#include "core/ProgramOptions.h"
#include "files/SieveFile.h"

namespace OutputFileCheck {
using SieveFlow::Step;

bool backUp(const std::string& name) { return SieveFile::keepBackup(name); }

namespace {
bool exists(const std::string& name) {
    FILE* file = std::fopen(name.c_str(), "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Two save files on, interactive: save, keep or cancel.
Step askSaveOrCancel(const std::string& name, std::string& keptBackupOf) {
    static const char* const choices[] = {"Save", "Don't save", "Cancel"};
    std::printf("The output file %s already exists.\nShall I save its contents to %s~ ?\n",
                name.c_str(), name.c_str());
    const int choice = Console::choose(choices, 3, 0);
    std::printf("Don't show me this again, always save it ? ");
    options.DSM_AlwaysSave = Console::askYesNo('y');
    if (choice == 2) return Step::EndSieve;
    if (choice == 0 && backUp(name)) keptBackupOf = name;
    return Step::Go;
}
}  // namespace

Step handleExisting(std::string& keptBackupOf) {
    const std::string& name = options.outputFile;
    keptBackupOf.clear();
    if (options.NextRun || !exists(name)) return Step::Go;
    if (options.Unattended) {
        if (options.TwoSaveFiles && backUp(name)) keptBackupOf = name;
        return Step::Go;
    }
    if (options.TwoSaveFiles) {
        if (!options.DSM_AlwaysSave) return askSaveOrCancel(name, keptBackupOf);
        if (backUp(name)) keptBackupOf = name;
        return Step::Go;
    }
    std::printf("The output file %s already exists - continue?", name.c_str());
    return Console::askYesNo('y') ? Step::Go : Step::EndSieve;
}

bool canWrite(const std::string& name) {
    struct stat before {};
    const bool existed = stat(name.c_str(), &before) == 0;
    FILE* file = std::fopen(name.c_str(), "a");
    if (!file) return false;
    std::fclose(file);
    // Only a file that this test created goes again.
    if (!existed) std::remove(name.c_str());
    return true;
}
}  // namespace OutputFileCheck
