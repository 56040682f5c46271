// The draws come from a generator with a fixed seed, so the same file and
// speeds always give the same parts.  Lines are streamed through one buffer
// straight into the part they were drawn for, whatever their length, so a line
// is never cut between two parts and memory does not grow with the file.
#include "services/SplitService.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ProgramOptions.h"
#include "core/TextChecks.h"
#include "files/ConsoleInput.h"
#include "services/ServiceInput.h"
#include "services/ServiceOutput.h"

namespace SplitService {
namespace {
const char* const Explanation =
    "This splits a Cribler output file so that it can be tested on several\n"
    "machines.  Enter the name of the file, the number of machines and, for each\n"
    "machine, its processor speed in MHz: each machine gets a share of the file in\n"
    "proportion to its speed, so faster machines get more work.";

constexpr int MaxMachines = 100;
constexpr int32_t MinSpeed = 50;

// A uniform draw from 0 to bound - 1.  Values of the generator beyond the last
// whole multiple of bound are drawn again, so no machine is favoured.
uint64_t drawBelow(std::mt19937_64& generator, uint64_t bound) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    uint64_t value;
    do value = generator();
    while (value >= limit);
    return value % bound;
}

// Each machine's speed, asked in turn; an empty answer goes back one machine,
// and at the first one cancels (false).
bool askSpeeds(std::vector<int32_t>& speeds) {
    std::size_t machine = 0;
    while (machine < speeds.size()) {
        std::printf("\rSpeed of machine %zu in Mhz (Min. = %d) : ", machine + 1, MinSpeed);
        const std::string answer = Console::readLine();
        if (answer.empty()) {
            if (machine == 0) {
                std::printf("\nNo speed was given - the split is cancelled.\n");
                return false;
            }
            --machine;
            continue;
        }
        // A speed beyond 32 bits is said, not held at the largest value.
        if (TextChecks::leadingNumber<int64_t>(answer) > INT32_MAX) {
            std::printf("\n%s : too large - the largest speed is %d Mhz\n", answer.c_str(), INT32_MAX);
            continue;
        }
        const int32_t speed = TextChecks::leadingNumber<int32_t>(answer);
        if (speed < MinSpeed) continue;
        speeds[machine++] = speed;
    }
    return true;
}

// Deals the lines of input out to the outputs: the first line to all, every
// other line to the machine drawn for it.  false on a read error.
bool deal(FILE* input, const std::vector<int32_t>& speeds,
          ServiceOutputs& outputs) {
    uint64_t total = 0;
    for (int32_t speed : speeds) total += static_cast<uint64_t>(speed);
    std::mt19937_64 generator;  // the standard's fixed default seed
    std::vector<char> block(std::size_t{1} << 16);
    bool header = true;
    bool lineStart = true;
    std::size_t target = 0;
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), input)) > 0) {
        for (std::size_t at = 0; at < got;) {
            if (lineStart && !header) {
                uint64_t draw = drawBelow(generator, total);
                for (target = 0; draw >= static_cast<uint64_t>(speeds[target]); ++target)
                    draw -= static_cast<uint64_t>(speeds[target]);
            }
            const char* newline = static_cast<const char*>(std::memchr(block.data() + at, '\n', got - at));
            const std::size_t end = newline ? static_cast<std::size_t>(newline - block.data()) + 1 : got;
            if (header)
                for (auto& output : outputs) output->out().put(block.data() + at, end - at);
            else
                outputs[target]->out().put(block.data() + at, end - at);
            lineStart = newline != nullptr;
            if (lineStart) header = false;
            at = end;
        }
    }
    return std::ferror(input) == 0;
}
}  // namespace

bool run() {
    const ServiceInput::File input = ServiceInput::openAsked(Explanation);
    if (!input) return false;
    const std::string& name = options.serviceFileText;
    // Every part is a sieve file for the tester: the header comes first.
    const long start = std::ftell(input.get());
    HeaderLine::Fields header;
    if (!ServiceInput::readHeader(input.get(), header) || std::fseek(input.get(), start, SEEK_SET) != 0) {
        std::printf("That does not seem to be a valid Cribler file!\n");
        return false;
    }
    std::printf("Number of PCs to use (Max. = %d) : ", MaxMachines);
    Console::readUnlessGiven(options.countText);
    const int64_t machines = TextChecks::leadingNumber<int64_t>(options.countText);
    if (machines < 1 || machines > MaxMachines) {
        std::printf("Illegal number : %s\n", options.countText.c_str());
        return false;
    }
    std::vector<int32_t> speeds(static_cast<std::size_t>(machines));
    if (!askSpeeds(speeds)) return false;
    std::printf("\nThe output files will be created - are you sure ?");
    if (!Console::askYesNo('y')) return false;

    ServiceOutputs outputs;
    for (std::size_t j = 0; j < speeds.size(); ++j) {
        outputs.push_back(std::make_unique<ServiceOutput>(name + "_" + std::to_string(speeds[j]) + "_" +
                                                          std::to_string(j + 1)));
        if (!outputs.back()->create()) {
            std::printf("One of the output files could not be opened !\n");
            return false;
        }
    }
    if (!deal(input.get(), speeds, outputs)) {
        std::printf("The file %s could not be read to its end!\n", name.c_str());
        return false;
    }
    for (auto& output : outputs)
        if (!output->commit()) {
            std::printf("One of the output files could not be written !\n");
            return false;
        }
    std::printf(
        "All done. The output files have the speed appended to them, then a number - for example a %d "
        "MHz machine's file could be called '%s_%d_1'\n",
        speeds[0], name.c_str(), speeds[0]);
    return true;
}
}  // namespace SplitService
