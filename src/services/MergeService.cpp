// Merge walks all files at once, relying on each file's candidates being in
// strictly increasing order: a target value T is raised to the largest current
// value of any file, every other file reads up to T, and when all of them sit
// on T it is a common candidate.  One line per file is held at a time, so the
// memory does not depend on the size of the files.  The output is written
// aside and renamed into place when complete, so a merge that fails half way
// leaves no partial Merged.crb behind.
#include "services/MergeService.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramOptions.h"
#include "files/ConsoleInput.h"
#include "files/LineReader.h"
#include "files/SieveLines.h"
#include "services/HeaderLine.h"
#include "services/ServiceOutput.h"

namespace MergeService {
namespace {
const char* const Explanation =
    "Once a file has been duplicated and its copies sieved on several machines,\n"
    "the copies must be merged.  Start with an empty directory and put all the\n"
    "files to merge in it: every file of the directory is merged.  The result is\n"
    "placed in the same directory under the name Merged.crb.";

const char* const OutputName = "Merged.crb";
const char* const EmptyInput = "One of the input files is empty, so the output file will be empty!\n";

// One input file and the candidate line it stands on.
struct Input {
    LineReader lines{std::size_t{1} << 14};
    int64_t current = 0;
};

// The candidate line last read from any file: its two numbers fill the column
// that does not vary when a common candidate is written.
struct LastLine {
    int64_t k = 0;
    int32_t n = 0;
};

enum class Read { Line, End, Invalid };

// Reads the next line of input as a candidate line.
Read readCandidate(Input& input, bool fixedK, LastLine& last) {
    const char* line = input.lines.next();
    if (line == nullptr) return Read::End;
    int fields = 0;
    int64_t k = 0;
    int32_t n = 0;
    if (SieveLines::scanCandidate(line, fields, k, n) != SieveLines::Scan::Numbers || fields != 2)
        return Read::Invalid;
    last = {k, n};
    input.current = fixedK ? n : k;
    return Read::Line;
}

// The regular files of the directory by name, leaving out the temporary files
// of interrupted saves (never complete); false when it cannot be listed.
bool listFiles(const std::string& directory, std::vector<std::string>& names) {
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), &::closedir);
    if (!listing) return false;
    const std::string temporary = ServiceOutput::TemporarySuffix;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() > temporary.size() &&
            name.compare(name.size() - temporary.size(), temporary.size(), temporary) == 0)
            continue;
        struct stat status {};
        // An entry that cannot be looked at is kept, so that opening it fails loudly.
        if (::stat((directory + name).c_str(), &status) == 0 && !S_ISREG(status.st_mode)) continue;
        names.push_back(name);
    }
    // Listing order is arbitrary; sorted, the same directory always merges alike.
    std::sort(names.begin(), names.end());
    return true;
}

// The files opened on their first candidate line, with the largest sieved-to
// value and the header rest they share; false after a message.
bool openAll(const std::string& directory, const std::vector<std::string>& names,
             std::vector<std::unique_ptr<Input>>& inputs, HeaderLine::Fields& merged, bool& fixedK,
             LastLine& last) {
    for (const std::string& name : names) {
        if (::strcasecmp(name.c_str(), OutputName) == 0) {
            std::printf("There is already a file called Merged.crb present in the directory!\n");
            return false;
        }
        auto input = std::make_unique<Input>();
        if (!input->lines.open(directory + name)) {
            std::printf("One of the input files could not be read!\n");
            return false;
        }
        const char* top = input->lines.next();
        if (top == nullptr) {
            std::printf("%s", EmptyInput);
            return false;
        }
        HeaderLine::Fields header;
        if (!HeaderLine::scan(top, header)) {
            std::printf("One of the input files contained a bad first line!\n");
            return false;
        }
        if (inputs.empty()) {
            merged = header;
            fixedK = HeaderLine::isFixedK(header.rest);
        } else if (header.rest != merged.rest) {
            std::printf(
                "One of the input files was for a different type of sieve (the top line differed)!\n");
            return false;
        } else {
            merged.sievedTo = std::max(merged.sievedTo, header.sievedTo);
        }
        const Read first = readCandidate(*input, fixedK, last);
        if (first == Read::End) {
            std::printf("%s", EmptyInput);
            return false;
        }
        if (first == Read::Invalid) {
            std::printf("One of the input files contained an invalid line!\n");
            return false;
        }
        inputs.push_back(std::move(input));
    }
    return true;
}

// Writes the candidates common to all inputs; false (after a message) on an
// invalid line.  The end of any file ends the merge.
bool intersect(std::vector<std::unique_ptr<Input>>& inputs, bool fixedK, LastLine& last,
               OutputFile& out, uint64_t& written) {
    int64_t target = 0;
    std::size_t setter = inputs.size();  // none
    for (;;) {
        bool raised = false;
        for (std::size_t i = 0; i < inputs.size() && !raised; ++i) {
            if (i == setter) continue;
            Input& input = *inputs[i];
            while (input.current < target) {
                const Read read = readCandidate(input, fixedK, last);
                if (read == Read::End) return true;
                if (read == Read::Invalid) {
                    std::printf("One of the input files contained an invalid line!\n");
                    return false;
                }
            }
            if (input.current > target) {
                target = input.current;
                setter = i;
                raised = true;
            }
        }
        if (raised) continue;
        out.putNumber(fixedK ? last.k : target);
        out.put(' ');
        out.putNumber(fixedK ? target : last.n);
        out.put('\n');
        ++written;
        // Values increase strictly, so nothing follows the largest one.
        if (inputs[0]->current == INT64_MAX) return true;
        target = inputs[0]->current + 1;
        setter = inputs.size();
    }
}
}  // namespace

bool run() {
    std::printf("%s\n\nDirectory containing files to merge : ", Explanation);
    std::string& text = options.mergeDirectoryText;
    Console::readUnlessGiven(text);
    if (text.empty()) return false;
    const std::string directory = text.back() == '/' ? text : text + "/";
    const std::string outputPath = directory + OutputName;

    std::vector<std::string> names;
    if (!listFiles(directory, names)) {
        std::printf("The directory is invalid!\n");
        return false;
    }
    if (names.size() > static_cast<std::size_t>(MaxFiles)) {
        std::printf("The directory holds %zu files; at most %d files can be merged at once!\n",
                    names.size(), MaxFiles);
        return false;
    }
    std::vector<std::unique_ptr<Input>> inputs;
    HeaderLine::Fields merged;
    bool fixedK = false;
    LastLine last;
    if (!openAll(directory, names, inputs, merged, fixedK, last)) return false;
    if (inputs.empty()) {
        std::printf("The directory is empty!\n");
        return false;
    }

    ServiceOutput output(outputPath);
    if (!output.create()) {
        std::printf("The output file could not be created!\n");
        return false;
    }
    output.out().putNumber(merged.sievedTo);
    output.out().put(merged.rest.c_str());
    output.out().put('\n');
    uint64_t written = 0;
    if (!intersect(inputs, fixedK, last, output.out(), written)) return false;
    for (const auto& input : inputs)
        if (input->lines.failed()) {
            std::printf("One of the input files could not be read!\n");
            return false;
        }
    if (!output.commit()) {
        std::printf("The output file could not be written!\n");
        return false;
    }
    std::printf("Merged file %s generated, contains %" PRIu64 " %c's\n\n", outputPath.c_str(), written,
                fixedK ? 'n' : 'k');
    return true;
}
}  // namespace MergeService
