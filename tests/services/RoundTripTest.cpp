// The round trip that users rely on, through the real program: Duplicate a
// sieve file into two copies, sieve each copy unattended up to the p its name
// gives, Merge them, and get what one sieve over the whole range of p gives,
// which is also the oracle's survivor set for the primes the merged header
// claims.  Also: services asked for on the command line end the program with
// a status that says whether they worked, and leave Cribler.ini alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "control/ProgramProcess.h"
#include "support/FamilyOracle.h"

namespace {
using ProgramProcess::Finished;

struct SieveFileContents {
    int64_t sievedTo = 0;
    std::string rest;
    std::vector<int64_t> candidates;
    std::string lines;  // the candidate lines as they stand
};

SieveFileContents readSieveFile(const ScratchDirectory& directory, const std::string& name) {
    SieveFileContents contents;
    std::istringstream text(directory.read(name));
    std::string header;
    std::getline(text, header);
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) return contents;
    contents.sievedTo = std::stoll(header.substr(0, colon));
    contents.rest = header.substr(colon);
    for (std::string line; std::getline(text, line);) {
        contents.candidates.push_back(std::stoll(line));
        contents.lines += line + "\n";
    }
    return contents;
}

Finished ccribler(const ScratchDirectory& directory, const std::vector<std::string>& arguments) {
    return ProgramProcess::run(directory, arguments, "", std::chrono::seconds(60));
}

TEST(ServicesRoundTrip, DuplicateSieveEachCopyMergeEqualsOneSieveOverTheWholeRange) {
    ScratchDirectory directory(false);
    // k.2^100+1 for k up to 20000, sieved to 100000 to begin with.
    ASSERT_EQ(ccribler(directory, {"-w", "-wp=base.txt", "-t=0", "-base=2", "-n=100", "-kmin=1", "-kmax=20000",
                                   "-osp=100000"})
                  .status,
              0);
    const SieveFileContents base = readSieveFile(directory, "base.txt");
    ASSERT_GE(base.sievedTo, 99999);
    ASSERT_GT(base.candidates.size(), 100u);
    std::filesystem::remove(directory.path() / "Cribler.ini");

    // Two copies of 150000 p's each, named after where they stop.
    const int64_t range = 150000;
    const Finished duplicated = ccribler(directory, {"-sd=base.txt", "-sn=2", "-sr=" + std::to_string(range)});
    ASSERT_EQ(duplicated.status, 0) << duplicated.output;
    EXPECT_FALSE(directory.exists("Cribler.ini"));
    const int64_t firstStop = base.sievedTo + range;
    const int64_t secondStop = base.sievedTo + 2 * range;
    const std::string first = std::to_string(firstStop) + "_base.txt";
    const std::string second = std::to_string(secondStop) + "_base.txt";
    ASSERT_TRUE(directory.exists(first));
    ASSERT_TRUE(directory.exists(second));

    // Each copy is sieved with every prime up to the p its name gives; the
    // second copy resumes above that p.
    for (const auto& [copy, limit] : {std::pair{first, firstStop + 1}, std::pair{second, secondStop + 1}}) {
        const Finished sieved =
            ccribler(directory, {"-c", "-ci=" + copy, "-cp=" + copy, "-osp=" + std::to_string(limit)});
        ASSERT_EQ(sieved.status, 0) << sieved.output;
        EXPECT_GE(readSieveFile(directory, copy).sievedTo, limit - 1) << copy;
    }
    std::filesystem::create_directory(directory.path() / "m");
    std::filesystem::rename(directory.path() / first, directory.path() / "m" / first);
    std::filesystem::rename(directory.path() / second, directory.path() / "m" / second);
    const Finished merge = ccribler(directory, {"-sm=m"});
    ASSERT_EQ(merge.status, 0) << merge.output;
    const SieveFileContents merged = readSieveFile(directory, "m/Merged.crb");
    EXPECT_EQ(merged.sievedTo, readSieveFile(directory, "m/" + second).sievedTo);
    EXPECT_EQ(merged.rest, base.rest);

    // One sieve over the whole range.
    ASSERT_EQ(ccribler(directory, {"-c", "-ci=base.txt", "-cp=whole.txt", "-osp=" + std::to_string(secondStop + 1)})
                  .status,
              0);
    const SieveFileContents whole = readSieveFile(directory, "whole.txt");
    EXPECT_GE(whole.sievedTo, secondStop);
    EXPECT_EQ(merged.lines, whole.lines);
    EXPECT_LT(merged.candidates.size(), base.candidates.size());

    // The oracle: the base candidates that no prime above the base's sieved-to
    // value and up to the merged file's strikes.
    std::vector<uint64_t> primes;
    for (uint64_t p : FamilyOracle::oddPrimes(static_cast<uint64_t>(merged.sievedTo)))
        if (p > static_cast<uint64_t>(base.sievedTo)) primes.push_back(p);
    Family family;
    family.mode = 0x1;
    family.base = 2;
    family.n = 100;
    family.kmin = 1;
    family.kmax = 20000;
    EXPECT_EQ(merged.candidates, FamilyOracle::survivors(family, base.candidates, primes));
}

TEST(ServicesRoundTrip, AFailedServiceEndsWithStatusOne) {
    ScratchDirectory directory(false);
    directory.write("t.txt", "1000:P:1:2:1\n3 10\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-sd=missing.txt", "-sn=2", "-sr=10"}, {"-sd=t.txt", "-sn=30", "-sr=10"},
          {"-sm=nowhere"}}) {
        const Finished finished = ccribler(directory, arguments);
        EXPECT_EQ(finished.status, 1) << finished.output;
    }
    // What was not given is asked for.
    const Finished asked = ProgramProcess::run(directory, {"-sd=t.txt"}, "2\n10\n");
    EXPECT_EQ(asked.status, 0) << asked.output;
    EXPECT_TRUE(directory.exists("1010_t.txt"));
    EXPECT_FALSE(directory.exists("Cribler.ini"));
}
}  // namespace
