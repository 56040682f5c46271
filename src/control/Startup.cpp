// Start-up and normal end of the program.  The order matters: the break
// handlers come first so that a Ctrl-C is never fatal, output is unbuffered so
// that prompts without a newline show at once, and the configuration file is
// read before the command line so that options override it.  Cribler.ini is
// rewritten only when the main loop returns, also when it returns the status 1
// of a refused unattended sieve; every other ending (a service run from the
// command line included) leaves it as it was.
#include "control/Startup.h"

#include <cstdio>

#include "control/CommandLine.h"
#include "control/ConfigFile.h"
#include "control/MainLoop.h"
#include "core/ProgramOptions.h"
#include "core/Tables.h"
#include "files/BreakSignal.h"
#include "files/PartsFile.h"
#include "services/ServicesMenu.h"

namespace Startup {
int main(int argc, char** argv) {
    installBreakHandlers();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Tables::build();
    MainLoop::resetDefaults();
    ConfigFile::load(options);
    if (CommandLine::parse(argc, argv, options) == CommandLine::Outcome::HelpPrinted) return 0;
    // A service asked for on the command line runs in place of the main loop;
    // its status tells a script whether it produced its files.
    if (options.requestedService != ServiceKind::None)
        return ServicesMenu::runService(options.requestedService) ? 0 : 1;
    if (!options.twoSaveFilesSeen && !options.TwoSaveFiles)
        std::printf(
            "\nThere is a new Option to use two save files.\n"
            "It is highly recommended that you use this option right now.\n");
    PartsFile::nameLeftovers();
    const int status = MainLoop::run();
    ConfigFile::save(options);
    return status;
}
}  // namespace Startup
