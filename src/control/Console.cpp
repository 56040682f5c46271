// The prompts for the values of a new sieve.  They keep what they read in the
// option texts: a prompt shown again prints the earlier answer unless its
// caller cleared the text.
#include "control/Console.h"

#include <cstdio>

#include "catalogue/ParameterRules.h"
#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "core/TextChecks.h"

namespace Console {
// Collects the values of a new sieve: each prompt keeps its text in options, and the checks of
// ParameterRules decide whether the value derived from it stands. A refused text is cleared so
// that the next round reads a fresh one, or ends the process with status 1 when the run is
// unattended. promptBase only returns its value, while promptFixedValue and promptRange write to
// params. params.mode must be set before either of these two, and params.base before
// promptFixedValue, because their checks depend on them.
bool isDigits(const std::string& text) { return TextChecks::isDigits(text); }

bool isProductExpression(const std::string& text) { return TextChecks::isProductExpression(text); }

int64_t leadingValue(const std::string& text) { return TextChecks::leadingNumber<int64_t>(text); }

// The result has the opposite sense of the option: generalisedChains set gives false. False also
// comes back when the question does not apply, and the option is then left as it was.
bool askGeneralised() {
    if (!SieveCatalogue::asksGeneralised(params.typeIndex, params.base, options.primorialMode))
        return false;
    if (options.Unattended) return !options.generalisedChains;
    std::printf("Generalized chains ?");
    options.generalisedChains = askYesNo(options.generalisedChains ? 'y' : 'n');
    return !options.generalisedChains;
}

bool askEvenK() {
    if (!SieveCatalogue::asksEvenK(params.typeIndex, params.base, options.primorialMode))
        return false;
    if (options.Unattended) return options.includeEvenK;
    std::printf("Include even k's ?");
    // The answer goes back into the option, which resetDefaults leaves alone, so the next sieve of
    // the session hands it to askYesNo again.
    options.includeEvenK = askYesNo(options.includeEvenK ? 'y' : 'n');
    return options.includeEvenK;
}

namespace {
// Shows the prompt and the text supplied earlier, or reads the text; then asks
// again while the text is empty or (when digitsOnly) not decimal digits.
void promptText(const char* prompt, std::string& text, bool digitsOnly) {
    std::printf("%s", prompt);
    readUnlessGiven(text);
    while (text.empty() || (digitsOnly && !isDigits(text))) {
        std::printf("Invalid number ; %s", prompt);
        // Reads directly, because readUnlessGiven would take the rejected text, still in place, as
        // already supplied.
        text = readLine();
    }
}
}  // namespace

uint32_t promptBase() {
    promptText("Base = ", options.baseText, true);
    const int64_t value = leadingValue(options.baseText);
    // Held at the 32-bit limit, since a bare cast would wrap: 5000000000 gives 4294967295 here,
    // not 705032704.
    return static_cast<uint32_t>(value > UINT32_MAX ? UINT32_MAX : value);
}

void promptFixedValue() {
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    const char* prompt = fixedK ? "k = " : "n = ";
    std::string& text = options.fixedText;
    for (;;) {
        // Digits are not demanded yet, because a fixed k may also be a product such as 3*5*7.
        promptText(prompt, text, false);
        // The product is handled before the digit test, which would refuse its '*'.
        if (text.find('*') != std::string::npos) {
            std::string refusal = ParameterRules::checkProductK(params.mode, params.base);
            if (refusal.empty()) refusal = ParameterRules::checkProductFactors(text);
            if (refusal.empty()) {
                ParameterRules::takeProductK(params, text);
                return;
            }
            std::printf("%s", refusal.c_str());
            if (options.Unattended) exitProcess(1);
            text.clear();
            continue;
        }
        if (!isDigits(text)) {
            if (options.Unattended) {
                std::printf("Invalid number.\n");
                exitProcess(1);
            }
            std::printf("Invalid number ; ");
            text.clear();
            continue;
        }
        // The size is checked on the text before the cast to 32 bits; the zero and parity checks
        // then read the stored number, so they run only once it has been set.
        std::string refusal = ParameterRules::checkFixedValueSize(params.mode, params.base, text);
        if (refusal.empty()) {
            params.fixedValue = static_cast<int32_t>(leadingValue(text));
            refusal = ParameterRules::checkFixedKNotZero(params.mode, params.fixedValue);
        }
        if (refusal.empty())
            refusal = ParameterRules::checkFixedKParity(params.mode, params.base, params.fixedValue);
        if (!refusal.empty()) {
            std::printf("%s", refusal.c_str());
            if (options.Unattended) exitProcess(1);
            text.clear();
            continue;
        }
        return;
    }
}

namespace {
// One end of the range: digits, and no more than the sieve file carries.
int64_t promptRangeEnd(const char* prompt, std::string& text) {
    for (;;) {
        promptText(prompt, text, true);
        const std::string refusal = ParameterRules::checkRangeValueSize(params.mode, text);
        if (refusal.empty()) return leadingValue(text);
        std::printf("%s", refusal.c_str());
        if (options.Unattended) exitProcess(1);
        // Without this, promptText would accept the same text again and the loop would never end.
        text.clear();
    }
}
}  // namespace

void promptRange() {
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    for (;;) {
        params.rangeMin = promptRangeEnd(fixedK ? "nmin = " : "kmin = ", options.minText);
        params.rangeMax = promptRangeEnd(fixedK ? "nmax = " : "kmax = ", options.maxText);
        std::string refusal = ParameterRules::checkRangeOrder(params.rangeMin, params.rangeMax);
        if (refusal.empty()) return;
        std::printf("%s", refusal.c_str());
        // Both ends are asked again, as a wrong order does not tell which of the two was mistyped.
        options.minText.clear();
        options.maxText.clear();
        if (options.Unattended) exitProcess(1);
    }
}
}  // namespace Console
