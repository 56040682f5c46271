// Console input and the prompts for the values of a new sieve.  Answers are read
// one character at a time, so that nothing beyond the current line is taken
// from standard input (the tester launched at the end inherits the rest).  The
// sieve-value prompts keep what they read in the option texts: a prompt shown
// again prints the earlier answer unless its caller cleared the text.
#include "control/Console.h"

#include <cstdlib>

#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "core/TextChecks.h"

namespace Console {
void exitNow(int status) { std::exit(status); }

void exitProcess(int status) {
    exitSeam(status);
    std::exit(status);
}

std::string readLine() {
    std::string line;
    int c = std::getc(input);
    if (c == EOF) {
        std::printf("\nEnd of input: the program ends.\n");
        exitProcess(1);
    }
    while (c != EOF && c != '\n' && c != '\0') {
        if (line.size() < MaxTextLength) line.push_back(static_cast<char>(c));
        c = std::getc(input);
    }
    return line;
}

bool askYesNo(char defaultAnswer) {
    std::printf(" (%c) : ", defaultAnswer);
    std::string answer = readLine();
    char first = answer.empty() ? defaultAnswer : answer[0];
    return first == 'Y' || first == 'y';
}

bool isDigits(const std::string& text) { return TextChecks::isDigits(text); }

bool isProductExpression(const std::string& text) { return TextChecks::isProductExpression(text); }

int64_t leadingValue(const std::string& text) { return TextChecks::leadingNumber<int64_t>(text); }

namespace {
// Typed 32-bit values are held at the largest value rather than wrapped.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}
}  // namespace

int32_t readInt(const char* prompt, int32_t defaultValue) {
    return clampToInt32(readInt64(prompt, defaultValue));
}

int64_t readInt64(const char* prompt, int32_t defaultValue) {
    std::printf("%s", prompt);
    std::string line = readLine();
    while (!line.empty() && !isDigits(line)) {
        std::printf("Invalid number ; %s", prompt);
        line = readLine();
    }
    return line.empty() ? defaultValue : leadingValue(line);
}

double readDouble(const char* prompt, double defaultValue) {
    std::printf("%s", prompt);
    std::string line = readLine();
    for (;;) {
        if (line.empty()) return defaultValue;
        if (line == "0.0" || line == "0") return 0.0;
        double value = std::strtod(line.c_str(), nullptr);
        if (value != 0.0) return value;
        std::printf("Invalid number ; %s", prompt);
        line = readLine();
    }
}

int choose(const char* const* items, int count, int defaultChoice) {
    for (int i = 0; i < count; ++i) std::printf("\t%d : %s\n", i, items[i]);
    std::printf("Please, enter your choice (%d) : ", defaultChoice);
    std::string line = readLine();
    for (;;) {
        while (!line.empty() && !isDigits(line)) {
            std::printf("Invalid number ; enter your choice again (%d) : ", defaultChoice);
            line = readLine();
        }
        if (line.empty()) return defaultChoice;
        int64_t value = leadingValue(line);
        if (value >= 0 && value < count) return static_cast<int>(value);
        std::printf("Number out of range ; enter your choice again (%d) : ", defaultChoice);
        line = readLine();
    }
}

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
    options.includeEvenK = askYesNo(options.includeEvenK ? 'y' : 'n');
    return options.includeEvenK;
}

namespace {
// Shows the prompt and the text supplied earlier, or reads the text; then asks
// again while the text is empty or (when digitsOnly) not decimal digits.
void promptText(const char* prompt, std::string& text, bool digitsOnly) {
    std::printf("%s", prompt);
    if (text.empty())
        text = readLine();
    else
        std::printf("%s\n", text.c_str());
    while (text.empty() || (digitsOnly && !isDigits(text))) {
        std::printf("Invalid number ; %s", prompt);
        text = readLine();
    }
}
}  // namespace

uint32_t promptBase() {
    promptText("Base = ", options.baseText, true);
    const int64_t value = leadingValue(options.baseText);
    return static_cast<uint32_t>(value > UINT32_MAX ? UINT32_MAX : value);
}

void promptFixedValue() {
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    const char* prompt = fixedK ? "k = " : "n = ";
    std::string& text = options.fixedText;
    for (;;) {
        promptText(prompt, text, false);
        if (text.find('*') != std::string::npos) {
            std::string refusal = ParameterRules::checkProductK(params.mode, params.base);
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
        params.fixedValue = clampToInt32(leadingValue(text));
        std::string refusal =
            ParameterRules::checkFixedKParity(params.mode, params.base, params.fixedValue);
        if (!refusal.empty()) {
            std::printf("%s", refusal.c_str());
            if (options.Unattended) exitProcess(1);
            text.clear();
            continue;
        }
        return;
    }
}

void promptRange() {
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    for (;;) {
        promptText(fixedK ? "nmin = " : "kmin = ", options.minText, true);
        params.rangeMin = leadingValue(options.minText);
        promptText(fixedK ? "nmax = " : "kmax = ", options.maxText, true);
        params.rangeMax = leadingValue(options.maxText);
        std::string refusal = ParameterRules::checkRangeOrder(params.rangeMin, params.rangeMax);
        if (refusal.empty()) return;
        std::printf("%s", refusal.c_str());
        options.minText.clear();
        options.maxText.clear();
        if (options.Unattended) exitProcess(1);
    }
}
}  // namespace Console
