// Duplicate reads the header line, then streams the rest of the file through
// one buffer into every copy unchanged, so its memory does not depend on the
// size of the file.  Every copy is written aside and renamed into place only
// when all of them are complete.
#include "services/DuplicateService.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramOptions.h"
#include "core/TextChecks.h"
#include "files/ConsoleInput.h"
#include "files/NumberedName.h"
#include "services/HeaderLine.h"
#include "services/ServiceInput.h"
#include "services/ServiceOutput.h"

namespace DuplicateService {
namespace {
const char* const Explanation =
    "Duplicating a Cribler file lets several machines sieve it at the same time,\n"
    "each over a different range of p (for example one from 10 to 20 billion,\n"
    "another from 20 to 30 billion).\n"
    "Set the stop criterion of each machine (\"Sieve up to p\") so that together\n"
    "they cover the whole range of p: the name of each output file gives the p at\n"
    "which its machine should stop (sieve up to that p plus one, since the next\n"
    "file starts just above it).  Duplicating Twin.txt, sieved to 1 billion, into\n"
    "two files of 5 billion p's each gives 6000000000_Twin.txt and\n"
    "11000000000_Twin.txt.\n"
    "When every machine is done, put the files in one directory and merge them\n"
    "with the Merge service.";

// Takes a number text (shown before the words that follow it when it was
// given, read when not); false after a message when it is not decimal digits.
bool readNumber(std::string& text, const char* following, int64_t& value) {
    const bool typed = text.empty();
    if (typed) text = Console::readLine();
    // Refused before the next question starts, so the message follows the number.
    if (!TextChecks::isDigits(text)) {
        if (!typed) std::printf("%s\n", text.c_str());
        std::printf("%s : Invalid number\n", text.c_str());
        return false;
    }
    if (typed)
        std::printf("%s", following);
    else
        std::printf("%s %s", text.c_str(), following);
    value = TextChecks::leadingNumber<int64_t>(text);
    return true;
}

// "A, B, and C": the names of the copies for the closing message.
std::string listOf(const ServiceOutputs& outputs) {
    std::string list;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (i > 0) list += ", ";
        if (i + 1 == outputs.size()) list += "and ";
        list += outputs[i]->name();
    }
    return list;
}

// Streams what is left of input into every output; false on a read error.
bool copyRest(FILE* input, ServiceOutputs& outputs) {
    std::vector<char> block(std::size_t{1} << 16);
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), input)) > 0)
        for (auto& output : outputs) output->out().put(block.data(), got);
    return std::ferror(input) == 0;
}
}  // namespace

bool run() {
    const ServiceInput::File input = ServiceInput::openAsked(Explanation);
    if (!input) return false;
    const std::string& name = options.serviceFileText;

    std::printf("Split into ");
    int64_t copies = 0;
    if (!readNumber(options.countText, "files, and sieve over\na range of ", copies)) return false;
    if (copies < 2 || copies > 25) {
        std::printf("This number must be at least 2 and at most 25\n");
        return false;
    }
    int64_t range = 0;
    if (!readNumber(options.rangeText, "p's\n\n", range)) return false;
    if (range < 2) {
        std::printf("The range must be at least 2 p's\n");
        return false;
    }

    HeaderLine::Fields header;
    if (!ServiceInput::readHeader(input.get(), header)) {
        std::printf("That does not seem to be a valid Cribler file!\n");
        return false;
    }
    // The last copy stops at V + N.R, which must be a 64-bit value.
    if (range > (INT64_MAX - std::max<int64_t>(header.sievedTo, 0)) / copies) {
        std::printf("The range is too large: the last copy would stop beyond 2^63 - 1\n");
        return false;
    }

    ServiceOutputs outputs;
    for (int64_t i = 1; i <= copies; ++i) {
        outputs.push_back(std::make_unique<ServiceOutput>(
            makeNumberedName64(header.sievedTo + i * range, name)));
        if (!outputs.back()->create()) {
            std::printf("Cannot open an output file called %s!\n", outputs.back()->name().c_str());
            return false;
        }
        outputs.back()->out().put(HeaderLine::withSievedTo(header, header.sievedTo + (i - 1) * range).c_str());
        outputs.back()->out().put('\n');
    }
    if (!copyRest(input.get(), outputs)) {
        std::printf("The file %s could not be read to its end!\n", name.c_str());
        return false;
    }
    for (auto& output : outputs)
        if (!output->commit()) {
            std::printf("The output file %s could not be written!\n", output->name().c_str());
            return false;
        }
    std::printf("The output files have been created. They are called %s\n\n", listOf(outputs).c_str());
    return true;
}
}  // namespace DuplicateService
