// The new-file flow.  The values arrive as texts (typed, or from the command
// line) and go through the console prompts, which check them; then the rules
// that involve several values run in a fixed order.  Each base rule is retried
// on its own until it passes, so a base typed again after a later rule failed
// is not tested against the earlier ones again.
#include "control/NewSieveFlow.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "catalogue/ParameterRules.h"
#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "control/AutoIncrement.h"
#include "control/Console.h"
#include "core/ProgramOptions.h"

namespace NewSieveFlow {
using SieveFlow::Step;

void promptFileName(const char* firstPrompt, const char* prompt, std::string& name) {
    std::printf("%s", firstPrompt);
    if (name.empty())
        name = Console::readName();
    else
        std::printf("%s\n", name.c_str());
    while (name.empty()) {
        std::printf("%s", prompt);
        name = Console::readName();
    }
}

namespace {
// The type number from -t, or from the type menu.  Nothing when an unattended
// run names a type that does not exist.
std::optional<int> chooseType() {
    const int count = SieveCatalogue::typeCount(options.primorialMode);
    if (!options.typeText.empty()) {
        const int64_t number = Console::leadingValue(options.typeText);
        const std::string refusal = ParameterRules::checkTypeNumber(number, options.primorialMode);
        if (refusal.empty()) return static_cast<int>(number);
        if (options.Unattended) {
            std::printf("%s", refusal.c_str());
            return std::nullopt;
        }
    }
    std::printf("What type of sieve do you want to do ?\n");
    std::printf("The available types of sieve are :\n");
    const char* const* names = options.primorialMode ? SieveCatalogue::PrimorialNames.data()
                               : options.generalisedChains
                                   ? SieveCatalogue::GeneralisedNames.data()
                                   : SieveCatalogue::DoublingNames.data();
    return Console::choose(names, count, 0);
}

// Steps 1 to 6: everything that is typed before the rules on several values.
Step askValues() {
    promptFileName("Creating a new file ; Output file name = ", "Output file name = ",
                   options.outputFile);
    if (!options.Unattended) {
        std::printf("Using primorial mode ?");
        options.primorialMode = Console::askYesNo(options.DefaultAnswers[1]);
    }
    params.mode = 0;
    params.kIsProduct = false;
    params.kFactors.clear();
    params.sievedTo = 1;
    const std::optional<int> type = chooseType();
    if (!type) return Step::Refused;
    params.typeIndex = *type;
    params.base = options.primorialMode ? 2 : Console::promptBase();
    // A base out of range is said before n or k is asked for.
    for (;;) {
        const std::string refusal = ParameterRules::checkBaseInRange(params.mode, params.base);
        if (refusal.empty()) break;
        std::printf("%s", refusal.c_str());
        if (options.Unattended) return Step::Refused;
        options.baseText.clear();
        params.base = Console::promptBase();
    }
    // The two questions are asked in this order.
    const bool doubling = Console::askGeneralised();
    const bool evenK = Console::askEvenK();
    params.mode = SieveCatalogue::modeFor(params.typeIndex, options.primorialMode, doubling, evenK);
    Console::promptFixedValue();
    return Step::Go;
}

// Step 7: the next n or k of an auto-increment.
Step takeNextValue() {
    // LP and LM: the sieve start lowered n by one for its run.
    if (lowersExponent(params.mode)) ++params.fixedValue;
    const std::optional<int32_t> next = AutoIncrement::next(
        params.fixedValue, options.incrementStep, params.mode, params.base, options.stopAt);
    if (!next) {
        std::printf("The sieve limit has been reached\n");
        return Step::EndSieve;
    }
    params.fixedValue = *next;
    std::printf("Next value for %c = %d\n", SieveCatalogue::isFixedK(params.mode) ? 'k' : 'n',
                params.fixedValue);
    return Step::Go;
}

// Step 8: the argument of a primorial, lowered to the prime at or below it.
Step checkPrimorialArgument() {
    if (!(params.mode & Mode::Primorial) || params.kIsProduct) return Step::Go;
    for (;;) {
        const std::string refusal = ParameterRules::checkPrimorialArgument(params.fixedValue);
        if (refusal.empty() && ParameterRules::primeAtMost(params.fixedValue) != 0) break;
        if (!refusal.empty()) {
            std::printf("%s", refusal.c_str());
            if (ParameterRules::primorialAsideDrawn())
                std::printf("%s", ParameterRules::PrimorialAside);
            if (options.Unattended) return Step::Refused;
        } else {
            // Below 3 there is no prime to take the primorial of.
            if (options.Unattended) {
                std::printf("Invalid number.\n");
                Console::exitProcess(1);
            }
            std::printf("Invalid number ; ");
        }
        options.fixedText.clear();
        Console::promptFixedValue();
    }
    params.fixedValue = ParameterRules::primeAtMost(params.fixedValue);
    if (!options.NextRun)
        std::printf("%s", ParameterRules::primeValueMessage(params.mode, params.fixedValue).c_str());
    return Step::Go;
}

// Step 9: the base rules, each retried on its own.
Step checkBase() {
    for (ParameterRules::BaseRule rule : ParameterRules::BaseRules) {
        for (;;) {
            const std::string refusal = rule(params.mode, params.base);
            if (refusal.empty()) break;
            std::printf("%s", refusal.c_str());
            if (options.Unattended) return Step::Refused;
            options.baseText.clear();
            params.base = Console::promptBase();
        }
    }
    return Step::Go;
}

// The warning for a range that the bitmap cannot hold at once.
bool acceptLargeRange() {
    const uint64_t width = static_cast<uint64_t>(params.rangeMax - params.rangeMin);
    const int64_t threshold = options.BitmapThreshold;
    if (threshold < 0 || width <= static_cast<uint64_t>(threshold)) return true;
    const uint64_t count = width + 1;
    // A bitmap of size 0 (possible from the options menu) holds no range at all.
    const uint64_t parts = threshold > 0 ? count / static_cast<uint64_t>(threshold) + 1 : count;
    std::printf(
        "The range of k that you have specified (%" PRIu64 ") is too large to fit into the "
        "bitmap, which can hold %" PRId64 " k's.\nThis is not too much of a problem, as Cribler "
        "will break this up into %" PRIu64 " smaller ranges and sieve each in turn up to 1 "
        "billion before combining them and sieving together.\nHowever, you might like to "
        "consider increasing the bitmap size. Do you wish to continue?",
        count, threshold, parts);
    return Console::askYesNo('y');
}

// Step 10: the range, or in a NextRun the range of the first run.
Step takeRange() {
    const char var = SieveCatalogue::isFixedK(params.mode) ? 'n' : 'k';
    if (options.NextRun) {
        params.rangeMin = SieveFlow::memory.savedRangeMin;
        params.rangeMax = SieveFlow::memory.savedRangeMax;
        std::printf("%cmin = %" PRId64 "\n", var, params.rangeMin);
        std::printf("%cmax = %" PRId64 "\n", var, params.rangeMax);
        return Step::Go;
    }
    Console::promptRange();
    if (!options.Unattended && !acceptLargeRange()) return Step::EndSieve;
    SieveFlow::memory.savedRangeMin = params.rangeMin;
    SieveFlow::memory.savedRangeMax = params.rangeMax;
    return Step::Go;
}

// The chain length text after the checks: digits, at least 3, "3" when empty.
void askChainLength() {
    std::string& text = options.chainLengthText;
    std::printf("\tchain length = (%s) ", text.c_str());
    if (text == "3") text = Console::readLine();
    for (;;) {
        while (!text.empty() && !Console::isDigits(text)) {
            std::printf("Invalid number ; chain length = (3) ");
            text = Console::readLine();
        }
        if (text.empty()) text.assign(1, '3');  // not = "3": a false GCC 12 warning
        if (Console::leadingValue(text) >= ParameterRules::ChainLengthMinimum) return;
        std::printf("Too small value ; chain length = (3) ");
        text = Console::readLine();
    }
}

// Step 11: the type shown, and the chain length of types 10 to 12.
void takeChainLength() {
    std::printf("Type : %s", SieveCatalogue::nameOf(params.mode, params.typeIndex, params.kIsProduct));
    if (!SieveCatalogue::takesChainLength(params.typeIndex)) {
        std::printf("\n");
        return;
    }
    // A NextRun keeps the length of the run before it, asking nothing.
    if (options.NextRun) {
        std::printf("\n");
        return;
    }
    if (options.Unattended)
        std::printf("\n");
    else
        askChainLength();
    const int64_t length = Console::leadingValue(options.chainLengthText);
    params.chainLength = length < ParameterRules::ChainLengthMinimum ? ParameterRules::ChainLengthMinimum
                         : length > INT32_MAX                        ? INT32_MAX
                                                                     : static_cast<int32_t>(length);
}
}  // namespace

Step run() {
    const Step values = options.NextRun ? takeNextValue() : askValues();
    if (values != Step::Go) return values;
    for (Step (*step)() : {checkPrimorialArgument, checkBase, takeRange}) {
        const Step next = step();
        if (next != Step::Go) return next;
    }
    takeChainLength();
    return Step::Go;
}
}  // namespace NewSieveFlow
