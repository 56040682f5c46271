// Reading and writing Cribler.ini.  Each line is matched as a key (up to the
// first '=' or blank), an '=' with optional blanks around it, and a value.
// The value of InputFileName is the rest of the line without the blanks
// around it, so any file name the program wrote comes back whole; every
// other value is made of letters, digits, commas and full stops only and is
// cut at its first other character.  Unknown keys are skipped and a later
// line overrides an earlier one.  Numbers get the bounds their options have.
#include "control/ConfigFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/TextChecks.h"

namespace ConfigFile {
namespace {
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isValueCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' ||
           c == '.';
}

// "key = value": false when the line has no key, no '=' or no value.
bool split(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::size_t keyEnd = line.find_first_of("= ");
    if (keyEnd == 0 || keyEnd == std::string_view::npos) return false;
    key = line.substr(0, keyEnd);
    std::size_t i = keyEnd;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size() || line[i] != '=') return false;
    ++i;
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t end = i;
    if (key == "InputFileName") {
        end = line.size();
        while (end > i && isBlank(line[end - 1])) --end;
    } else {
        while (end < line.size() && isValueCharacter(line[end])) ++end;
    }
    value = line.substr(i, end - i);
    return !value.empty();
}

// A threshold of 0, beyond 485 MB or without digits is the standard one, as
// for the -ob option.
int64_t bitmapThresholdOf(std::string_view value) {
    const auto bits = TextChecks::leadingNumber<int64_t>(value);
    return bits < 1 || bits > LargestBitmapThreshold ? StandardBitmapThreshold : bits;
}

uint32_t minutesOf(int64_t minutes) {
    return static_cast<uint32_t>(std::clamp<int64_t>(minutes, MinimumMinutesBetweenWrites, INT32_MAX));
}

void apply(ProgramOptions& settings, std::string_view key, std::string_view value) {
    const int32_t number = TextChecks::leadingNumber<int32_t>(value);
    if (key == "WorkerThreadPriorityLowest") {
        settings.WorkerThreadPriorityLowest = number != 0;
    } else if (key == "BitmapThreshold") {
        settings.BitmapThreshold = bitmapThresholdOf(value);
    } else if (key == "IterationsBetweenWrites") {
        settings.MinutesBetweenWrites = minutesOf(3 * int64_t{number});
    } else if (key == "Threads") {
        // A value without digits leaves the setting.
        if (value[0] >= '0' && value[0] <= '9')
            settings.Threads = std::min(TextChecks::leadingNumber<uint32_t>(value), LargestThreadCount);
    } else if (key == "MinutesBetweenWrites") {
        settings.MinutesBetweenWrites = minutesOf(number);
    } else if (key == "DSM_TwoSaveFiles") {
        settings.DSM_TwoSaveFiles = number == 1;
    } else if (key == "DSM_AlwaysSave") {
        settings.DSM_AlwaysSave = number == 1;
    } else if (key == "TwoSaveFiles") {
        settings.TwoSaveFiles = number == 1;
        settings.twoSaveFilesSeen = true;
    } else if (key == "DSM_LogDeleted") {
        settings.DSM_LogDeleted = number == 1;
    } else if (key == "InputFileName") {
        settings.iniInputFileName = value;
    } else if (key == "KQTEST") {
        settings.KQTEST = true;
    } else if (key == "Hidden") {
        settings.Hidden = number == 1;
    }
}
}  // namespace

void load(ProgramOptions& settings) {
    std::FILE* file = std::fopen(FileName, "r");
    if (file == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        std::string_view key, value;
        if (split(line, key, value)) apply(settings, key, value);
    }
    std::fclose(file);
}

void save(const ProgramOptions& settings) {
    std::FILE* file = std::fopen(FileName, "w");
    if (file == nullptr) return;
    std::fprintf(file, "TrayIcon = %d\n", 1);
    std::fprintf(file, "WorkerThreadPriorityLowest = %d\n", settings.WorkerThreadPriorityLowest ? 1 : 0);
    std::fprintf(file, "Priority = %s\n", "Normal");
    std::fprintf(file, "BitmapThreshold = %" PRId64 "\n", settings.BitmapThreshold);
    std::fprintf(file, "MinutesBetweenWrites = %u\n", settings.MinutesBetweenWrites);
    std::fprintf(file, "DSM_TwoSaveFiles = %d\n", settings.DSM_TwoSaveFiles ? 1 : 0);
    std::fprintf(file, "DSM_AlwaysSave = %d\n", settings.DSM_AlwaysSave ? 1 : 0);
    std::fprintf(file, "TwoSaveFiles = %d\n", settings.TwoSaveFiles ? 1 : 0);
    std::fprintf(file, "DSM_LogDeleted = %d\n", settings.DSM_LogDeleted ? 1 : 0);
    std::fprintf(file, "Threads = %u\n", settings.Threads);
    if (settings.autoContinue && !settings.outputFile.empty())
        std::fprintf(file, "InputFileName = %s\n", settings.outputFile.c_str());
    if (settings.KQTEST) std::fprintf(file, "KQTEST = 1\n");
    if (settings.Hidden) std::fprintf(file, "Hidden = 1\n");
    std::fclose(file);
}
}  // namespace ConfigFile
