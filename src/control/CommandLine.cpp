// Parsing the command line.  The character after '-' selects the option in
// either case; values follow an '='.  Numeric values must be plain digits (or,
// for -k, digits joined by '*'); a value that fails its check is dropped, with
// a message so that a mistyped value is never taken for another one silently,
// and the field keeps what it held.  The first argument without a leading '-'
// ends the parsing.
#include "control/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "control/Help.h"
#include "control/StopValues.h"
#include "core/TextChecks.h"
#include "core/RunState.h"

namespace CommandLine {
namespace {
// The character at index, or '\0' past the end, folded to lower case.
char letterAt(std::string_view argument, std::size_t index) {
    if (index >= argument.size()) return '\0';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(argument[index])));
}

std::string cut(std::string_view text) { return std::string(text.substr(0, MaxTextLength)); }

// The text after "=" at index, when there is one.
bool valueAfter(std::string_view argument, std::size_t index, std::string_view& value) {
    if (index >= argument.size() || argument[index] != '=') return false;
    value = argument.substr(index + 1);
    return true;
}

// A value that fails its check: said, and dropped.
void refuseValue(std::string_view argument) {
    std::printf("%.*s : Invalid value - ignored\n", static_cast<int>(std::min(argument.size(), MaxTextLength)),
                argument.data());
}

// The text after "=" at index, when there is one and it passes check.
bool checkedValue(std::string_view argument, std::size_t index, bool (*check)(std::string_view),
                  std::string_view& value) {
    if (!valueAfter(argument, index, value)) return false;
    if (check(value)) return true;
    refuseValue(argument);
    return false;
}

// Sets field to the text after "=" at index when that text is DIGITS.
void takeDigits(std::string_view argument, std::size_t index, std::string& field) {
    std::string_view value;
    if (checkedValue(argument, index, TextChecks::isDigits, value)) field = cut(value);
}

// A DIGITS value after "=" at index as a number, or fallback when there is
// none or it is not DIGITS.
template <typename Number>
Number numberAfter(std::string_view argument, std::size_t index, Number fallback) {
    std::string_view value;
    if (!checkedValue(argument, index, TextChecks::isDigits, value)) return fallback;
    return TextChecks::leadingNumber<Number>(value);
}

// A decimal number after "=" at index as strtod reads it; 0 when there is none.
double decimalAfter(std::string_view argument, std::size_t index) {
    std::string_view value;
    if (!valueAfter(argument, index, value)) return 0.0;
    const double number = std::strtod(cut(value).c_str(), nullptr);
    return std::isfinite(number) ? number : 0.0;
}

void parseBitmapSize(std::string_view argument, ProgramOptions& settings) {
    constexpr int64_t standard = StandardBitmapThreshold;
    constexpr double bitsPerMegabyte = 8388608.0;
    constexpr auto largest = static_cast<double>(LargestBitmapThreshold);
    const double megabytes = decimalAfter(argument, 3);
    const double bits = std::floor(megabytes * bitsPerMegabyte);
    // A size below one bit would leave no room for any candidate at all.
    settings.BitmapThreshold = (bits < 1.0 || bits > largest) ? standard : static_cast<int64_t>(bits);
}

void parseStopOption(std::string_view argument, ProgramOptions& settings) {
    switch (letterAt(argument, 3)) {
        case 'p':
            settings.stopKind = StopKind::UpToP;
            settings.stopValue = StopValues::upToP(numberAfter<int64_t>(argument, 4, 1000));
            break;
        case 'u':
            settings.stopKind = StopKind::Remaining;
            settings.stopValue = StopValues::remaining(numberAfter<int64_t>(argument, 4, 1000));
            break;
        case 'f':
            settings.stopKind = StopKind::Hours;
            settings.stopValue = StopValues::hours(numberAfter<int64_t>(argument, 4, 24));
            break;
        case 'r':
            settings.stopKind = StopKind::Rate;
            settings.stopValue = StopValues::rateTenths(decimalAfter(argument, 4));
            break;
        case 'w':
            settings.autoIncrement = true;
            settings.incrementStep = std::max<int32_t>(numberAfter<int32_t>(argument, 4, 1), 1);
            break;
        case 'g': {
            if (settings.autoIncrement) {
                settings.passToTester = false;
                break;
            }
            std::string_view parameters;
            settings.passToTester = true;
            settings.testerParameters = valueAfter(argument, 4, parameters) ? cut(parameters) : "";
            break;
        }
        case 'k':
        case 'n':
            settings.stopAt = std::max<uint32_t>(numberAfter<uint32_t>(argument, 4, 1), 1);
            break;
        default:
            settings.stopKind = StopKind::Manual;
            settings.autoIncrement = false;
            settings.passToTester = false;
            settings.stopAt = 0;
            break;
    }
}

void parseOtherOption(std::string_view argument, ProgramOptions& settings) {
    switch (letterAt(argument, 2)) {
        case 'a': settings.autoContinue = true; break;
        case 'b': parseBitmapSize(argument, settings); break;
        case 'l':
            settings.logRemoved = true;
            settings.DefaultAnswers[2] = 'y';
            break;
        case 'm': {
            std::string_view value;
            if (checkedValue(argument, 3, TextChecks::isDigits, value))
                settings.MinutesBetweenWrites = TextChecks::leadingNumber<uint32_t>(value);
            if (settings.MinutesBetweenWrites == 0) settings.MinutesBetweenWrites = 30;
            break;
        }
        case 's': parseStopOption(argument, settings); break;
        case 't': {
            // -ot alone: every processor; a refused value leaves the setting.
            std::string_view value;
            if (!valueAfter(argument, 3, value))
                settings.Threads = 0;
            else if (checkedValue(argument, 3, TextChecks::isDigits, value))
                settings.Threads = std::min(TextChecks::leadingNumber<uint32_t>(value), LargestThreadCount);
            break;
        }
        case 'u': settings.TwoSaveFiles = true; break;
        case 'w': settings.WorkerThreadPriorityLowest = letterAt(argument, 3) != 'n'; break;
        default: break;
    }
}

// -sd=FILE, -sm=DIR, -ss=FILE choose a service to run instead of the main
// loop; -sn=N and -sr=R give its number of copies or machines and its range
// of p.  false when the letter after -s is none of these.
bool parseServiceOption(std::string_view argument, ProgramOptions& settings) {
    std::string_view value;
    const bool given = valueAfter(argument, 3, value);
    std::string* text = nullptr;
    switch (letterAt(argument, 2)) {
        case 'd':
            settings.requestedService = ServiceKind::Duplicate;
            text = &settings.serviceFileText;
            break;
        case 'm':
            settings.requestedService = ServiceKind::Merge;
            text = &settings.mergeDirectoryText;
            break;
        case 's':
            settings.requestedService = ServiceKind::Split;
            text = &settings.serviceFileText;
            break;
        case 'n': text = &settings.countText; break;
        case 'r': text = &settings.rangeText; break;
        default: return false;
    }
    if (given) *text = cut(value);
    return true;
}

void printHelp(std::string_view argument) {
    std::printf("\n");
    switch (letterAt(argument, 2)) {
        case 'a': Help::printAbout(); break;
        case 'c': Help::printContents(); break;
        case 'o': Help::printOptions(); break;
        case 't': Help::printTypes(); break;
        case 'w': Help::printWhatsNew(); break;
        default: Help::printUsage(); break;
    }
}

// -ci=NAME, -co=NAME, -cp=NAME, -wo=NAME, -wp=NAME: the file names.
void parseFileNames(std::string_view argument, ProgramOptions& settings) {
    std::string_view name;
    if (!valueAfter(argument, 3, name)) return;
    const char which = letterAt(argument, 2);
    if (which == 'i' && letterAt(argument, 1) == 'c') settings.inputFile = cut(name);
    if (which == 'o' || which == 'p') settings.outputFile = cut(name);
}
}  // namespace

namespace {
// -n and -k set one value, and so do -kmin and -nmin, -kmax and -nmax: a
// value given under the other name replaces the first one, which is said.
struct SharedValue {
    char name = 0;  // the letter that set it last
    void take(char by, std::string_view argument, const std::string& before) {
        if (name != 0 && name != by && !before.empty())
            std::printf("%.*s : replaces %s\n", static_cast<int>(std::min(argument.size(), MaxTextLength)),
                        argument.data(), before.c_str());
        name = by;
    }
};
}  // namespace

Outcome parse(int argc, const char* const* argv, ProgramOptions& settings) {
    SharedValue fixed, low, high;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.empty() || argument[0] != '-') break;
        switch (letterAt(argument, 1)) {
            case 'h':
            case '?':
                printHelp(argument);
                return Outcome::HelpPrinted;
            case 'c':
                settings.newFile = false;
                runState = RunState::Stop;
                parseFileNames(argument, settings);
                break;
            case 'w':
                settings.newFile = true;
                runState = RunState::Stop;
                parseFileNames(argument, settings);
                break;
            case 'v':
                settings.verify = true;
                settings.DefaultAnswers[0] = 'y';
                break;
            case 'u':
                settings.primorialMode = true;
                settings.DefaultAnswers[1] = 'y';
                break;
            case 'z': settings.generalisedChains = true; break;
            case 'e': settings.includeEvenK = true; break;
            case 't':
                settings.typeText.assign(1, '0');  // (assigning a literal trips a false -Wrestrict in GCC 12)
                takeDigits(argument, 2, settings.typeText);
                break;
            case 'l': takeDigits(argument, 2, settings.chainLengthText); break;
            case 'b':
                settings.baseText.assign(1, '2');
                if (argument.substr(2, 4) == "ase=") takeDigits(argument, 5, settings.baseText);
                break;
            case 'n':
            case 'k': {
                const char name = letterAt(argument, 1);
                const std::string before[] = {settings.fixedText, settings.minText, settings.maxText};
                std::string_view value;
                if (valueAfter(argument, 2, value)) {
                    if (checkedValue(argument, 2,
                                     name == 'k' ? TextChecks::isProductExpression : TextChecks::isDigits, value)) {
                        settings.fixedText = cut(value);
                        fixed.take(name, argument, before[0]);
                    }
                } else if (argument.substr(2, 4) == "min=") {
                    takeDigits(argument, 5, settings.minText);
                    if (settings.minText != before[1]) low.take(name, argument, before[1]);
                } else if (argument.substr(2, 4) == "max=") {
                    takeDigits(argument, 5, settings.maxText);
                    if (settings.maxText != before[2]) high.take(name, argument, before[2]);
                }
                break;
            }
            case 'o': parseOtherOption(argument, settings); break;
            case 's':
                if (parseServiceOption(argument, settings)) break;
                [[fallthrough]];
            default:
                // "-" alone has no third character to show.
                std::printf("%s : Invalid option\n", argv[i] + std::min<std::size_t>(2, argument.size()));
                Help::printUsage();
                break;
        }
    }
    return Outcome::Continue;
}
}  // namespace CommandLine
