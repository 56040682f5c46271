// Merge walks all files at once, relying on each file's candidates being in
// strictly increasing order: a target value T is raised to the largest current
// value of any file, every other file reads up to T, and when all of them sit
// on T it is a common candidate.  One line per file is held at a time, so the
// memory does not depend on the size of the files.  Every line of every file
// is read and checked: the same header after the value, one n (or k) in
// every line, values in strictly increasing order.  The output is written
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
    std::string name;
    LineReader lines{std::size_t{1} << 14};
    uint64_t lineNumber = 0;
    bool started = false;  // a candidate line has been read
    int64_t current = 0;
};

// What every file must agree on, and the candidate line last read from any
// file: its two numbers fill the column that does not vary when a common
// candidate is written.
struct Merge {
    bool fixedK = false;
    bool fixedSeen = false;
    int64_t fixed = 0;  // n of fixed-n files, k of fixed-k files
    int64_t k = 0;
    int32_t n = 0;
};

// Says which file and line a refusal is about.
bool refuse(const char* message, const Input& input, const char* line) {
    std::printf("%sFile %s, line %llu : %.60s\n", message, input.name.c_str(),
                static_cast<unsigned long long>(input.lineNumber), line);
    return false;
}

enum class Read { Line, End, Refused };

// Reads the next candidate line of input.  Lines that are no candidate lines
// (blank ones, say) are passed over, as the sieve passes them; a line out of
// order, or of another n (or k) than the first, is refused.
Read readCandidate(Input& input, Merge& merge) {
    for (;;) {
        const char* line = input.lines.next();
        if (line == nullptr) return Read::End;
        ++input.lineNumber;
        int fields = 0;
        int64_t k = 0;
        int32_t n = 0;
        const SieveLines::Scan scan = SieveLines::scanCandidate(line, fields, k, n);
        if (fields < 2) continue;
        if (scan != SieveLines::Scan::Numbers) {
            refuse("One of the input files contained an invalid line!\n", input, line);
            return Read::Refused;
        }
        const int64_t value = merge.fixedK ? n : k;
        const int64_t fixed = merge.fixedK ? k : n;
        if (!merge.fixedSeen) merge.fixed = fixed;
        merge.fixedSeen = true;
        if (fixed != merge.fixed) {
            std::printf("One of the input files holds a line of another %c than the first line (%lld)!\n",
                        merge.fixedK ? 'k' : 'n', static_cast<long long>(merge.fixed));
            refuse("", input, line);
            return Read::Refused;
        }
        if (input.started && value <= input.current) {
            refuse("One of the input files is not in strictly increasing order!\n", input, line);
            return Read::Refused;
        }
        input.started = true;
        input.current = value;
        merge.k = k;
        merge.n = n;
        return Read::Line;
    }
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
// value and the header they share; false after a message.  empty is set when
// a file holds its header alone: the copy's store was emptied, and so is the
// merge.
bool openAll(const std::string& directory, const std::vector<std::string>& names,
             std::vector<std::unique_ptr<Input>>& inputs, HeaderLine::Fields& merged, Merge& merge,
             bool& empty) {
    for (const std::string& name : names) {
        if (::strcasecmp(name.c_str(), OutputName) == 0) {
            std::printf("There is already a file called Merged.crb present in the directory!\n");
            return false;
        }
        auto input = std::make_unique<Input>();
        input->name = directory + name;
        if (!input->lines.open(input->name)) {
            std::printf("One of the input files could not be read!\nFile %s\n", input->name.c_str());
            return false;
        }
        const char* top = input->lines.next();
        input->lineNumber = 1;
        HeaderLine::Fields header;
        if (top == nullptr || !HeaderLine::scan(top, header))
            return refuse("One of the input files contained a bad first line!\n", *input, top ? top : "");
        if (inputs.empty()) {
            merged = header;
            merge.fixedK = HeaderLine::isFixedK(header.rest);
        } else if (header.rest != merged.rest || header.prefix != merged.prefix) {
            return refuse("One of the input files was for a different type of sieve (the top line differed)!\n",
                          *input, top);
        } else {
            merged.sievedTo = std::max(merged.sievedTo, header.sievedTo);
        }
        const Read first = readCandidate(*input, merge);
        if (first == Read::Refused) return false;
        if (first == Read::End && !empty) {
            std::printf("%sFile %s\n", EmptyInput, input->name.c_str());
            empty = true;
        }
        inputs.push_back(std::move(input));
    }
    return true;
}

// Writes the candidates common to all inputs; false (after a message) on a
// line refused.  The end of any file ends the merge.
bool intersect(std::vector<std::unique_ptr<Input>>& inputs, Merge& merge, OutputFile& out, uint64_t& written) {
    int64_t target = 0;
    std::size_t setter = inputs.size();  // none
    for (;;) {
        bool raised = false;
        for (std::size_t i = 0; i < inputs.size() && !raised; ++i) {
            if (i == setter) continue;
            Input& input = *inputs[i];
            while (input.current < target) {
                const Read read = readCandidate(input, merge);
                if (read == Read::End) return true;
                if (read == Read::Refused) return false;
            }
            if (input.current > target) {
                target = input.current;
                setter = i;
                raised = true;
            }
        }
        if (raised) continue;
        out.putNumber(merge.fixedK ? merge.k : target);
        out.put(' ');
        out.putNumber(merge.fixedK ? target : merge.n);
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
    Console::readNameUnlessGiven(text);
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
    Merge merge;
    bool empty = false;
    if (!openAll(directory, names, inputs, merged, merge, empty)) return false;
    if (inputs.empty()) {
        std::printf("The directory is empty!\n");
        return false;
    }

    ServiceOutput output(outputPath);
    if (!output.create()) {
        std::printf("The output file could not be created!\n");
        return false;
    }
    output.out().put(HeaderLine::withSievedTo(merged, merged.sievedTo).c_str());
    output.out().put('\n');
    uint64_t written = 0;
    if (!empty && !intersect(inputs, merge, output.out(), written)) return false;
    // The merge ends with the shortest list; the lines after it are checked
    // all the same, since a file out of order can hide common candidates
    // behind the point where it stopped.
    for (const auto& input : inputs) {
        Read read;
        while ((read = readCandidate(*input, merge)) == Read::Line) {}
        if (read == Read::Refused) return false;
    }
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
                merge.fixedK ? 'n' : 'k');
    return true;
}
}  // namespace MergeService
