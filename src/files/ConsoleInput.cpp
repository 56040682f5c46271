// Console answers are read one character at a time, so that nothing beyond the
// current line is taken from standard input (the tester launched at the end of
// a sieve inherits the rest).
#include "files/ConsoleInput.h"

#include <cstdlib>

#include "core/ProgramOptions.h"
#include "core/TextChecks.h"

namespace Console {
void exitNow(int status) { std::exit(status); }

void exitProcess(int status) {
    exitSeam(status);
    // Reached only when a replacement seam returns; without it this noreturn function would run
    // off its end, which is undefined behaviour.
    std::exit(status);
}

std::string readLine() {
    std::string line;
    int c = std::getc(input);
    if (c == EOF) {
        std::printf("\nEnd of input: the program ends.\n");
        exitProcess(1);
    }
    // End of input after at least one character just ends the line, so a last line without a
    // newline still counts; the next call then meets the end and exits.
    while (c != EOF && c != '\n' && c != '\0') {
        if (line.size() < MaxTextLength) line.push_back(static_cast<char>(c));
        c = std::getc(input);
    }
    return line;
}

// Only the first character of the answer counts, and anything but Y or y means no, without asking
// again: "yes" is true, " y" with its leading blank is false.
bool askYesNo(char defaultAnswer) {
    std::printf(" (%c) : ", defaultAnswer);
    std::string answer = readLine();
    char first = answer.empty() ? defaultAnswer : answer[0];
    return first == 'Y' || first == 'y';
}

std::string readName() {
    const std::string line = readLine();
    // The carriage return is listed because readLine keeps it when a line ends in CR LF.
    const char* const blanks = " \t\r\v\f";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

void readNameUnlessGiven(std::string& name) {
    if (name.empty())
        name = readName();
    else
        std::printf("%s\n", name.c_str());
}

void readUnlessGiven(std::string& text) {
    if (text.empty())
        text = readLine();
    else
        std::printf("%s\n", text.c_str());
}

int32_t readInt(const char* prompt, int32_t defaultValue) {
    // Typed 32-bit values are held at the largest value rather than wrapped.
    const int64_t value = readInt64(prompt, defaultValue);
    // Only the top needs holding: typed digits carry no sign and the default already fits.
    // 3000000000 becomes 2147483647.
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

int64_t readInt64(const char* prompt, int32_t defaultValue) {
    std::printf("%s", prompt);
    std::string line = readLine();
    while (!line.empty() && !TextChecks::isDigits(line)) {
        std::printf("Invalid number ; %s", prompt);
        line = readLine();
    }
    return line.empty() ? defaultValue : TextChecks::leadingNumber<int64_t>(line);
}

double readDouble(const char* prompt, double defaultValue) {
    std::printf("%s", prompt);
    std::string line = readLine();
    for (;;) {
        if (line.empty()) return defaultValue;
        // strtod returns 0 for unreadable text as well as for zero, so these two spellings are
        // accepted first; any other zero, such as "0.00", is asked for again.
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
        while (!line.empty() && !TextChecks::isDigits(line)) {
            std::printf("Invalid number ; enter your choice again (%d) : ", defaultChoice);
            line = readLine();
        }
        // The default is returned as it is, with no check against count.
        if (line.empty()) return defaultChoice;
        int64_t value = TextChecks::leadingNumber<int64_t>(line);
        // With count 3, 0 to 2 pass. An overlong number is held at the largest int64_t, so it
        // fails here instead of wrapping round to a valid item.
        if (value >= 0 && value < count) return static_cast<int>(value);
        std::printf("Number out of range ; enter your choice again (%d) : ", defaultChoice);
        line = readLine();
    }
}
}  // namespace Console
