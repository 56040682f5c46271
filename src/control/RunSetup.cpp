// The common part of the set-up.  Every confirmation here can end the sieve;
// in an unattended run the same texts are shown without the questions, and in
// the later runs of an auto-increment nothing is shown again but the output
// name, which follows the new n or k.
#include "control/RunSetup.h"

#include <cinttypes>
#include <cstdio>

#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "control/AutoIncrement.h"
#include "control/Console.h"
#include "files/NumberedName.h"
#include "control/OutputFileCheck.h"
#include "core/ProgramOptions.h"

namespace RunSetup {
using SieveFlow::Step;

// Turns stopKind and stopValue into the sentence that confirmStopCriterion shows. Manual leaves
// the buffer as initialised, so the result is then an empty string.
std::string describeStopCriterion() {
    char text[160] = "";
    switch (options.stopKind) {
        case StopKind::Manual:
            break;
        case StopKind::UpToP:
            std::snprintf(text, sizeof text, "Sieve up to p = %" PRId64, options.stopValue);
            break;
        case StopKind::Hours:
            std::snprintf(text, sizeof text, "Sieve for %" PRId64 " hours", options.stopValue);
            break;
        case StopKind::Rate:
            // The rate is stored in tenths of a second, so a stopValue of 5 is shown as 0.5
            // seconds.
            std::snprintf(text, sizeof text,
                          "Sieve until k's or n's are being removed every %.1f seconds",
                          static_cast<double>(options.stopValue) * 0.1);
            break;
        case StopKind::Remaining:
            std::snprintf(text, sizeof text, "Sieve until fewer than %" PRId64 " k's or n's remain",
                          options.stopValue);
            break;
    }
    return text;
}

namespace {
// Step 1: the plan of the auto-increment, with two example names.
Step confirmPlan() {
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    const char var = fixedK ? 'k' : 'n';
    // A stopAt of 0 means no limit and skips the test. A start equal to the limit passes: with
    // stopAt 100, a start of 100 goes on and 120 is refused.
    if (options.stopAt != 0 && static_cast<uint32_t>(params.fixedValue) > options.stopAt) {
        std::printf("You have indicated that %c should be incremented up to %d, but the starting "
                    "value of %d is less than this!\n",
                    var, static_cast<int32_t>(options.stopAt), params.fixedValue);
        return Step::Refused;
    }
    // The name is saved before prepare overwrites options.outputFile with a numbered one. Later
    // runs build their names from this copy; building them from outputFile would put a number on
    // an already numbered name.
    SieveFlow::memory.baseOutputName = options.outputFile;
    const std::string& base = SieveFlow::memory.baseOutputName;
    const std::string first = makeNumberedName(params.fixedValue, base);
    const std::string second = makeNumberedName64(
        AutoIncrement::exampleNext(params.fixedValue, options.incrementStep, params.mode), base);
    std::printf("The autoincrement '%c' flag is set.\r\nThis means that once this range has been "
                "sieved, '%c' will be incremented and the sieving will start again.\r\nThe output "
                "files will be called %s, %s, etc",
                var, var, first.c_str(), second.c_str());
    if (options.Unattended) {
        std::printf("...\n");
        return Step::Go;
    }
    std::printf(" - is this okay?");
    return Console::askYesNo('y') ? Step::Go : Step::EndSieve;
}

// Step 3: the stop criterion, shown and (interactively) confirmed.
Step confirmStopCriterion() {
    const std::string description = describeStopCriterion();
    std::printf("There is a stop criterion for this sieve:\n\n%s.\n\n", description.c_str());
    if (options.Unattended) return Step::Go;
    std::printf("Do you want to continue?");
    return Console::askYesNo('y') ? Step::Go : Step::EndSieve;
}

// Step 4: 3.2^n+1 and 9.2^n+1 may be searched for divisors of Fermat numbers,
// which are never of even n.
void askFermatDivisor() {
    // The mode is compared as a whole, not bit by bit, so any further flag rules the question out.
    // An auto-increment is left out too.
    if (options.autoIncrement || options.Unattended || params.base != 2 || params.mode != 0x101)
        return;
    if (params.fixedValue != 3 && params.fixedValue != 9) return;
    std::printf("You are sieving %d.2^n+1. Are you looking for a divisor of a Fermat number? \r\n"
                "(If you are then I will ignore even values of n, as these can never divide a "
                "Fermat number by Morehead's Theorem)",
                params.fixedValue);
    // The flag is added to the mode and the other bits stay, so from here on the mode must be
    // tested by its bits and not by equality with 0x101.
    if (Console::askYesNo('n')) params.mode |= Mode::OddNOnly;
}
}  // namespace

// The steps stop at the first one that does not return Go. keptBackupOf is set or cleared only by
// handleExisting, so an earlier return leaves it as the caller passed it.
Step prepare(std::string& keptBackupOf) {
    if (options.autoIncrement && !options.NextRun) {
        const Step plan = confirmPlan();
        if (plan != Step::Go) return plan;
    }
    // This is done in every run of an auto-increment, after confirmPlan has stored the base name
    // and before the file checks, which work on options.outputFile.
    if (options.autoIncrement)
        options.outputFile = makeNumberedName(params.fixedValue, SieveFlow::memory.baseOutputName);
    // The order of the conditions matters, since confirmStopCriterion prints and may ask: it is
    // called only in a first run that has a criterion.
    if (options.stopKind != StopKind::Manual && !options.NextRun &&
        confirmStopCriterion() != Step::Go)
        return Step::EndSieve;
    askFermatDivisor();
    if (OutputFileCheck::handleExisting(keptBackupOf) != Step::Go) return Step::EndSieve;
    // A NextRun makes this test as well, because its output name is new, while handleExisting lets
    // it through without looking at the file.
    if (!OutputFileCheck::canWrite(options.outputFile)) {
        std::printf("The output file could not be opened.\n");
        return Step::Refused;
    }
    // This question comes last, so a no can follow a backup that handleExisting has already made.
    if (!options.NextRun && !options.Unattended) {
        std::printf("Are you ready to start sieving ?");
        if (!Console::askYesNo('y')) return Step::EndSieve;
    }
    return Step::Go;
}
}  // namespace RunSetup
