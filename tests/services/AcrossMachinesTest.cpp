// The across-machines script, run for real on this machine with two local
// jobs through GNU parallel: its merged file holds what one sieve of the same
// file over the whole range of p holds, and it reached the p it was asked for.
// GNU parallel is a prerequisite of the tests (the README's set-up and CI
// install it), so its absence fails the test rather than skipping it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "control/ProgramProcess.h"

namespace {
// Runs a shell command in directory; the exit status and what it printed.
ProgramProcess::Finished shell(const ScratchDirectory& directory, const std::string& command) {
    ProgramProcess::Finished finished;
    const std::string line = "cd '" + directory.path().string() + "' && timeout 300 " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return finished;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) finished.output.append(buffer, got);
    const int status = ::pclose(pipe);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

// The header's sieved-to value and the candidate lines of a sieve file.
std::pair<int64_t, std::string> sieveFile(const ScratchDirectory& directory, const std::string& name) {
    std::istringstream text(directory.read(name));
    std::string header;
    std::getline(text, header);
    std::string lines;
    for (std::string line; std::getline(text, line);) lines += line + "\n";
    return {header.empty() ? 0 : std::stoll(header), lines};
}

TEST(AcrossMachines, TwoLocalJobsGiveTheSameFileAsOneSieve) {
    ASSERT_EQ(std::system("command -v parallel >/dev/null"), 0)
        << "GNU parallel is missing: install the Debian package parallel";
    ScratchDirectory directory(false);
    const std::string program = std::string("'") + CCRIBLER_PATH + "'";
    // Twins k.2^200+/-1, k up to 40000, sieved to 50000 to begin with.
    ASSERT_EQ(shell(directory, program +
                                   " -w -wp=twins.txt -t=2 -base=2 -n=200 -kmin=1 -kmax=40000 -osp=50000 </dev/null")
                  .status,
              0);
    const std::string limit = "2000000";
    const ProgramProcess::Finished across =
        shell(directory, "bash '" TEST_SOURCE_DIR "/../scripts/sieve-across-machines.sh' -c " + program +
                             " -o merged.txt twins.txt " + limit + " 2/:");
    ASSERT_EQ(across.status, 0) << across.output;
    ASSERT_EQ(shell(directory, program + " -c -ci=twins.txt -cp=whole.txt -osp=" + limit + " </dev/null").status, 0);

    const auto [mergedTo, mergedLines] = sieveFile(directory, "merged.txt");
    const auto [wholeTo, wholeLines] = sieveFile(directory, "whole.txt");
    EXPECT_GE(mergedTo, std::stoll(limit) - 1);
    EXPECT_GE(wholeTo, std::stoll(limit) - 1);
    EXPECT_FALSE(mergedLines.empty());
    EXPECT_EQ(mergedLines, wholeLines);
    EXPECT_LT(mergedLines.size(), sieveFile(directory, "twins.txt").second.size());
    // Nothing but the input, the results and Cribler.ini of the first sieve stays.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Cribler.ini", "merged.txt", "twins.txt", "whole.txt"}));
}

// 78557.2^n+1 has a factor among 3, 5, 7, 13, 19, 37 and 73 for every n: the
// copy that sieves the primes below 1000 ends with its header alone, and the
// merge is empty, sieved to the other copy's p.
TEST(AcrossMachines, AnEmptiedCopyGivesAnEmptyMerge) {
    ScratchDirectory directory(false);
    std::string file = "2:P:1:2:257\n";
    for (int n = 1; n <= 100; ++n) file += "78557 " + std::to_string(n) + "\n";
    directory.write("sierpinski.txt", file);
    const std::string program = std::string("'") + CCRIBLER_PATH + "'";
    const ProgramProcess::Finished across =
        shell(directory, "bash '" TEST_SOURCE_DIR "/../scripts/sieve-across-machines.sh' -c " + program +
                             " -o merged.txt sierpinski.txt 2000 2/:");
    ASSERT_EQ(across.status, 0) << across.output;
    const auto [mergedTo, mergedLines] = sieveFile(directory, "merged.txt");
    EXPECT_EQ(mergedTo, 2002);  // the first prime of 2000 or more is 2003
    EXPECT_EQ(mergedLines, "");
}

// k.2^10+1 with k up to 1000 are below 1024001, whose square root is below
// 1012: the copy of the low primes stops there ("All remaining values yield
// prime numbers") short of its limit, and is complete all the same.
TEST(AcrossMachines, ACopyThatMeetsTheRootLimitIsComplete) {
    ScratchDirectory directory(false);
    const std::string program = std::string("'") + CCRIBLER_PATH + "'";
    ASSERT_EQ(shell(directory, program + " -w -wp=small.txt -t=0 -base=2 -n=10 -kmin=1 -kmax=1000 -osp=50 </dev/null")
                  .status,
              0);
    const ProgramProcess::Finished across =
        shell(directory, "bash '" TEST_SOURCE_DIR "/../scripts/sieve-across-machines.sh' -c " + program +
                             " -o merged.txt small.txt 100000 2/:");
    ASSERT_EQ(across.status, 0) << across.output;
    ASSERT_EQ(shell(directory, program + " -c -ci=small.txt -cp=whole.txt -osp=100000 </dev/null").status, 0);
    const auto [mergedTo, mergedLines] = sieveFile(directory, "merged.txt");
    const auto [wholeTo, wholeLines] = sieveFile(directory, "whole.txt");
    EXPECT_LT(wholeTo, 1100);  // the whole sieve met the root limit too
    EXPECT_FALSE(mergedLines.empty());
    EXPECT_EQ(mergedLines, wholeLines);
}

TEST(AcrossMachines, RefusesWhatItCannotDo) {
    ScratchDirectory directory(false);
    directory.write("t.txt", "5000:P:1:2:1\n3 10\n");
    directory.write("bare.txt", "3 10\n5 10\n");
    const std::string script = "bash '" TEST_SOURCE_DIR "/../scripts/sieve-across-machines.sh' -c '" CCRIBLER_PATH "' ";
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"t.txt 4000 2/:", "already sieved to 5000"},
        {"t.txt 5003 2/:", "too small for 2 copies"},
        {"bare.txt 90000 2/:", "does not start with a header line"},
        {"missing.txt 90000 2/:", "cannot read missing.txt"},
        {"t.txt 9x 2/:", "P must be decimal digits"},
        {"t.txt 90000", "usage:"},
    };
    for (const Case& c : cases) {
        const ProgramProcess::Finished finished = shell(directory, script + c.arguments);
        EXPECT_NE(finished.status, 0) << c.arguments;
        EXPECT_NE(finished.output.find(c.message), std::string::npos) << finished.output;
    }
}
}  // namespace
