// The main loop.  One flow serves the interactive and the unattended manner:
// each step asks only what is missing, and every step that can fail says
// whether the sieve goes on or ends.  RunState carries the choice between the
// main menu and a direct start: 4 (after a reset or a break by the user) shows
// the menu, anything else goes straight to the next set-up.
#include "control/MainLoop.h"

#include <cstdio>

#include "core/SieveParams.h"
#include "control/Console.h"
#include "control/ContinueFlow.h"
#include "control/HelpMenu.h"
#include "control/NewSieveFlow.h"
#include "control/OptionsMenu.h"
#include "control/Priority.h"
#include "core/ProgramOptions.h"
#include "control/RunSetup.h"
#include "control/TesterLaunch.h"
#include "core/RunState.h"
#include "core/Version.h"
#include "services/ServicesMenu.h"

namespace MainLoop {
void resetDefaults() {
    runState = RunState::Interrupted;
    options.newFile = true;
    options.verify = false;
    options.stopKind = StopKind::Manual;
    options.autoIncrement = false;
    options.NextRun = false;
    options.incrementStep = 1;
    params.kIsProduct = false;
    options.passToTester = false;
    options.stopAt = 0;
    options.logRemoved = false;
    options.Unattended = false;
    params.chainLength = 1;
    options.MinutesBetweenWrites = 30;
    options.typeText.clear();
    options.baseText.clear();
    options.fixedText.clear();
    options.minText.clear();
    options.maxText.clear();
    options.serviceFileText.clear();
    options.countText.clear();
    options.rangeText.clear();
    // assign() rather than = "3": GCC 12 at -O3 warns falsely on the latter.
    options.chainLengthText.assign(1, '3');
    if (!options.autoContinue) {
        options.outputFile.clear();
        options.inputFile.clear();
    }
}

bool checkUnattended() {
    if (!options.iniInputFileName.empty()) {
        if (FILE* file = std::fopen(options.iniInputFileName.c_str(), "r")) {
            std::fclose(file);
            options.inputFile = options.iniInputFileName;
            options.outputFile = options.iniInputFileName;
            options.newFile = false;
            runState = RunState::Stop;
        } else {
            std::printf("The sieve could not continue sieving the previous file!\n");
        }
    }
    if (options.newFile)
        return !options.outputFile.empty() && !options.typeText.empty() &&
               !options.baseText.empty() && !options.fixedText.empty() &&
               !options.minText.empty() && !options.maxText.empty();
    return !options.inputFile.empty() && !options.outputFile.empty();
}

namespace {
enum class MenuChoice { Sieve, Again, Exit };

// The main menu; Sieve when a new or an old file is to be sieved.
MenuChoice mainMenu() {
    static const char* const items[] = {
        "To create a new file.",
        "To continue sieving an old file.",
        "To change one or several option(s).",
        "To get a service.",
        "To get some help.",
        "To exit from this program.",
    };
    std::printf("\nWhat do you want to do now ?\n");
    const int choice = Console::choose(items, 6, 0);
    switch (choice) {
        case 0:
        case 1:
            options.newFile = choice == 0;
            runState = RunState::Stop;
            break;
        case 2:
            OptionsMenu::run();
            return MenuChoice::Again;
        case 3:
            ServicesMenu::run(&resetDefaults);
            return MenuChoice::Again;
        case 4:
            HelpMenu::run();
            return MenuChoice::Again;
        default:
            std::printf("\n");
            return MenuChoice::Exit;
    }
    return MenuChoice::Sieve;
}

// After a run that the user stopped, or one that ended by itself with a tester
// to call: the tester takes over the process, or the sieve ends.
void callTester() {
    if (runState == RunState::Interrupted) {
        if (options.Unattended) {
            std::printf("The sieving was stopped before the Stop Criterion was reached, Program "
                        "terminated.\n");
            return;
        }
        std::printf("The sieving was stopped before the Stop Criterion was reached.\nDo you want "
                    "to send the data to KVEX anyway ? ");
        if (!Console::askYesNo('y')) return;
    }
    std::printf("\n*** SIEVING COMPLETE - CALLING KVEX...\n");
    TesterLaunch::launch(options.outputFile, options.testerParameters);
}

enum class Outcome { NextRun, End, Refused };

// Set-up, run and after-run of one sieve: the next run of an auto-increment
// follows at once, or the sieve ends, or it was refused (its values, its file
// or its start), which ends it too.  A run that emptied its store is a result
// like any other (its file is saved with its header alone), told in emptied:
// the auto-increment goes on to the next value, and there is nothing to test.
Outcome sieveOnce(bool& emptied) {
    if (!options.NextRun && !options.Unattended) {
        std::printf("Verify results ?");
        options.verify = Console::askYesNo(options.DefaultAnswers[0]);
    }
    SieveFlow::Step setUp = options.newFile ? NewSieveFlow::run() : ContinueFlow::run();
    std::string keptBackupOf;
    if (setUp == SieveFlow::Step::Go) setUp = RunSetup::prepare(keptBackupOf);
    if (setUp != SieveFlow::Step::Go) return setUp == SieveFlow::Step::Refused ? Outcome::Refused : Outcome::End;
    const RunEnding end =
        Priority::runSieve(startRun, options.newFile, keptBackupOf, options.WorkerThreadPriorityLowest);
    // A start that wrote no output file has nothing to go on with or to test.
    if (end.kind == RunEnding::Kind::Refused) return Outcome::Refused;
    const bool emptiedNow = end.kind == RunEnding::Kind::Emptied;
    emptied = emptied || emptiedNow;
    if (runState != RunState::Interrupted && options.autoIncrement) {
        options.NextRun = true;
        options.newFile = true;
        return Outcome::NextRun;
    }
    if (options.passToTester && !emptiedNow) callTester();
    return Outcome::End;
}
}  // namespace

int run() {
    // Unbuffered, so that a launched tester finds the rest of standard input.
    if (Console::input == stdin) std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::printf("\nCribler %s - Use Control-C to manually stop the current sieving.\n", VersionText);
    options.Unattended = checkUnattended();
    if (options.stopKind == StopKind::Manual) options.autoIncrement = false;
    // Whether a run of this sieve (an auto-increment's included) emptied its
    // store: an unattended sieve ends with status 3 then.
    bool emptied = false;
    for (;;) {
        if (options.autoContinue && !options.TwoSaveFiles)
            std::printf("You have not checked the 'Use Two Save Files' option.\r\nIt is *highly "
                        "recommended* that you check this option as well, otherwise you may lose "
                        "your work.");
        if (runState == RunState::Interrupted) {
            const MenuChoice choice = mainMenu();
            if (choice == MenuChoice::Exit) return 0;
            if (choice == MenuChoice::Again) continue;
        }
        const Outcome outcome = sieveOnce(emptied);
        if (outcome == Outcome::NextRun) continue;
        // The end of the sieve.
        if (options.Unattended) return outcome == Outcome::Refused ? 1 : emptied ? 3 : 0;
        emptied = false;
        resetDefaults();
    }
}
}  // namespace MainLoop
