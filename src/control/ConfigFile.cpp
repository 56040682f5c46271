// Reading and writing Cribler.ini.  Each line is matched as a key (up to the
// first '=' or blank), an '=' with optional blanks around it, and a value made
// of letters, digits, commas and full stops only; anything else on the line is
// ignored, so a value is cut at its first other character.  Unknown keys are
// skipped and a later line overrides an earlier one.
#include "control/ConfigFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/TextChecks.h"

namespace ConfigFile {
namespace {
void apply(ProgramOptions& settings, const std::string& key, const char* value) {
    const int32_t number = TextChecks::leadingNumber<int32_t>(value);
    if (key == "WorkerThreadPriorityLowest") {
        settings.WorkerThreadPriorityLowest = number != 0;
    } else if (key == "BitmapThreshold") {
        settings.BitmapThreshold = TextChecks::leadingNumber<int64_t>(value);
    } else if (key == "IterationsBetweenWrites") {
        settings.MinutesBetweenWrites = 3u * static_cast<uint32_t>(number);
    } else if (key == "MinutesBetweenWrites") {
        settings.MinutesBetweenWrites = number < 10 ? 10u : static_cast<uint32_t>(number);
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
    char key[1024];
    char value[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        if (std::sscanf(line, "%1023[^= ] = %1023[a-zA-Z0-9,.]", key, value) == 2)
            apply(settings, key, value);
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
    if (settings.autoContinue && !settings.outputFile.empty())
        std::fprintf(file, "InputFileName = %s\n", settings.outputFile.c_str());
    if (settings.KQTEST) std::fprintf(file, "KQTEST = 1\n");
    if (settings.Hidden) std::fprintf(file, "Hidden = 1\n");
    std::fclose(file);
}
}  // namespace ConfigFile
