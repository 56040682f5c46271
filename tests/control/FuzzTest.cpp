// Seeded mutation fuzzing of everything that reads outside input: the sieve
// file reader (both header forms, fixed-n and fixed-k files, all three
// stores), the services on the same files (with a byte-order mark too),
// Cribler.ini, the command line and the console readers.  Valid
// inputs are mutated a few edits at a time (bits, bytes, numbers at the edges
// of their fields, the format's own punctuation, lines cut, doubled and
// swapped); each input must end without a crash, a hang or a sanitizer
// report, a refused one with a message, and an accepted sieve file must
// survive a save and a second read unchanged.  Continued fixed-k files run
// by the program itself, under bitmap sizes on both sides of their range,
// must keep exactly the n that the oracle keeps.
//
// CRIBLER_FUZZ_SEED and CRIBLER_FUZZ_COUNT choose the seed and the number of
// inputs; by default the sanitizer build tries 100,000 and the plain build a
// tenth of that.  scripts/fuzz.sh runs longer campaigns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleSession.h"
#include "ProgramProcess.h"
#include "control/CommandLine.h"
#include "control/ConfigFile.h"
#include "files/CandidateStore.h"
#include "files/SieveFile.h"
#include "services/DuplicateService.h"
#include "services/HeaderLine.h"
#include "services/MergeService.h"
#include "services/SplitService.h"
#include "support/FamilyOracle.h"
#include "support/SieveFileText.h"
#include "support/ReadIntoParams.h"

namespace {
using console_session::ConsoleSession;
using console_session::ProcessEnded;

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t DefaultCount = 100000;
#else
constexpr uint64_t DefaultCount = 10000;
#endif

uint64_t fromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Texts that sit at the edges of the fields or are the format's own marks.
const char* const Tokens[] = {
    "0", "1", "-1", "2", "3", "7", "100", "2147483647", "2147483648", "-2147483648", "4294967295",
    "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
    "4611686018427387904", "99999999999999999999999", ":", "::", "//Cribler:", "ABC ", "*", "**",
    "2^$b+1 ", "2^$b-1 ", "~", "=", " = ", "-", "+", ".", ",", "\t", "\r", "\n", "\n\n", " ",
    "InputFileName", "BitmapThreshold", "MinutesBetweenWrites", "IterationsBetweenWrites",
    "TwoSaveFiles", "KQTEST", "-osp=", "-osf=", "-ob=", "-om=", "-base=", "-k=", "-n=", "-kmin=",
    "-kmax=", "-t=", "-l=", "-h", "-c", "-w", "-ci=", "-wp=", "y", "n", "0.0", "1e308", "nan",
};

class Mutator {
public:
    explicit Mutator(uint64_t seed) : random_(seed) {}

    uint64_t below(uint64_t bound) { return bound == 0 ? 0 : random_() % bound; }

    std::string mutate(std::string text) {
        const uint64_t edits = 1 + below(4);
        for (uint64_t i = 0; i < edits; ++i) edit(text);
        return text;
    }

private:
    void edit(std::string& text) {
        const std::size_t at = below(text.size() + 1);
        switch (below(9)) {
            case 0:
                if (!text.empty()) text[at % text.size()] ^= static_cast<char>(1u << below(8));
                break;
            case 1:
                if (!text.empty()) text[at % text.size()] = static_cast<char>(below(256));
                break;
            case 2: text.insert(at, Tokens[below(std::size(Tokens))]); break;
            case 3: text.erase(at, below(16)); break;
            case 4: text.insert(at, text.substr(below(text.size() + 1), below(64))); break;
            case 5: text.resize(at); break;
            case 6: text.insert(at, std::string(below(3000), static_cast<char>('0' + below(10)))); break;
            case 7: swapLines(text); break;
            default: {
                // Replace a run of digits by a token, as a field at its edge.
                const std::size_t digit = text.find_first_of("0123456789", at);
                if (digit == std::string::npos) break;
                const std::size_t end = text.find_first_not_of("0123456789", digit);
                text.replace(digit, (end == std::string::npos ? text.size() : end) - digit,
                             Tokens[below(18)]);
                break;
            }
        }
    }

    void swapLines(std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start + 1));
        if (lines.size() < 2) return;
        std::swap(lines[below(lines.size())], lines[below(lines.size())]);
        text.clear();
        for (const std::string& line : lines) text += line;
    }

    std::mt19937_64 random_;
};

class FuzzTest : public ConsoleSession {
protected:
    void SetUp() override {
        ConsoleSession::SetUp();
        seed_ = fromEnvironment("CRIBLER_FUZZ_SEED", 20261215);
        count_ = fromEnvironment("CRIBLER_FUZZ_COUNT", DefaultCount);
        // What the code under test prints goes to one file, emptied before
        // each input and read back after it; the test's own reports do not.
        std::fflush(stdout);
        savedStdout_ = dup(STDOUT_FILENO);
        shownFile_ = open("shown.txt", O_RDWR | O_CREAT | O_TRUNC, 0600);
    }

    void TearDown() override {
        endInput();
        close(savedStdout_);
        close(shownFile_);
        alarm(0);
        CandidateStore::release();
        ConsoleSession::TearDown();
        std::printf("fuzz seed %llu: %llu inputs\n", static_cast<unsigned long long>(seed_),
                    static_cast<unsigned long long>(tried_));
    }

    // Each input starts with an empty output and a watchdog: a hang ends the
    // test program, which CTest reports.
    void startInput() {
        std::fflush(stdout);
        ASSERT_EQ(ftruncate(shownFile_, 0), 0);
        lseek(shownFile_, 0, SEEK_SET);
        dup2(shownFile_, STDOUT_FILENO);
        alarm(60);
        ++tried_;
    }

    // Back to the test's own output, before any check of the input.
    void endInput() {
        std::fflush(stdout);
        dup2(savedStdout_, STDOUT_FILENO);
    }

    std::string shown() {
        std::string text;
        char buffer[4096];
        ssize_t got;
        for (off_t at = 0; (got = pread(shownFile_, buffer, sizeof buffer, at)) > 0; at += got)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

    // A new file each time: rewriting one in place makes the file system
    // flush it at every close.
    static void writeFile(const char* name, const std::string& text) {
        std::remove(name);
        std::FILE* file = std::fopen(name, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    static std::string readFile(const char* name) {
        std::string text;
        if (std::FILE* file = std::fopen(name, "rb")) {
            char buffer[4096];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
            std::fclose(file);
        }
        return text;
    }

    uint64_t share(uint64_t parts) const { return std::max<uint64_t>(count_ * parts / 10, 1); }

    uint64_t seed_ = 0;
    uint64_t count_ = 0;
    uint64_t tried_ = 0;

private:
    int savedStdout_ = -1;
    int shownFile_ = -1;
};

// Sieve files of every kind the reader knows: plain and k-factor headers,
// fixed-n and fixed-k columns, the chain types' shifted n, files without a
// header, and ranges dense and sparse enough for each store.
const char* const SieveFileSeeds[] = {
    "1000000000:P:1:2:1\n3 1000\n5 1000\n9 1000\n11 1000\n1001 1000\n",
    "1000:M:1:10:2\n2 7\n40000 7\n40001 7\n500000 7\n999999 7\n",
    "1000000000000:T:1:6:3\n2 7\n40000 7\n40001 7\n500000 7\n999999 7\n",
    "702:P:1:2:257\n3 1000\n3 1002\n3 1005\n3 4000\n",
    "5000:P:1:3:32769\n4 10\n4 11\n4 12\n4 90\n",
    "ABC 3*5*7*2^$b+1 //Cribler:999:P:1:2:321\n1 100\n1 101\n1 250\n",
    "ABC 11*2^$b-1 //Cribler:20000:M:1:2:322\n1 5\n1 17\n",
    "100000:Y:1:2:29\n3 101\n15 101\n27 101\n",
    "100000:1:5:2:21\n3 101\n15 101\n",
    "1000:A:1:2:512\n1 100\n2 100\n3 100\n4611686018427387904 100\n",
    "3:P:1:2:65\n1 97\n2 97\n3 97\n",
    "3 100\n5 100\n7 100\n",
};

TEST_F(FuzzTest, SieveFileReader) {
    Mutator mutator(seed_);
    const int64_t thresholds[] = {400000000, 100, 960, 800000};
    for (uint64_t i = 0, n = share(4); i < n; ++i) {
        startInput();
        const std::string text = mutator.mutate(SieveFileSeeds[mutator.below(std::size(SieveFileSeeds))]);
        writeFile("in.txt", text);
        options.BitmapThreshold = thresholds[mutator.below(std::size(thresholds))];
        options.TwoSaveFiles = false;
        const bool accepted = readIntoParams("in.txt");
        endInput();
        if (!accepted) {
            const std::string said = shown();
            const std::size_t last = said.find_last_of('\n', said.size() - 2);
            const std::string lastLine = said.substr(last == std::string::npos ? 0 : last + 1);
            ASSERT_FALSE(said.empty() || lastLine.rfind("Opened the input file", 0) == 0)
                << "refused without a message:\n" << text;
            continue;
        }
        ASSERT_GE(store.survivors, 1u) << text;
        ASSERT_LE(params.rangeMin, params.rangeMax) << text;
        // Every eighth accepted file: a save and a second read give it back.
        // (A file without a header has the base 0, which the writer keeps
        // and the reader then refuses: such a file cannot be sieved.)
        if (i % 8 != 0 || params.sievedTo == INT64_MAX || params.base < 2) continue;
        const SieveParams first = params;
        const uint32_t survivors = store.survivors;
        if (params.typeLetter == '\0') params.typeLetter = 'P';
        startInput();
        --tried_;
        SieveFile::save("again.txt", false, params.sievedTo + 1);
        const std::string saved = readFile("again.txt");
        const bool readAgain = readIntoParams("again.txt");
        endInput();
        ASSERT_TRUE(readAgain) << text << "\nsaved as\n" << saved;
        EXPECT_EQ(store.survivors, survivors) << text;
        EXPECT_EQ(params.rangeMin, first.rangeMin) << text;
        EXPECT_EQ(params.rangeMax, first.rangeMax) << text;
        EXPECT_EQ(params.fixedValue, first.fixedValue) << text;
        EXPECT_EQ(params.mode, first.mode) << text;
        EXPECT_EQ(params.sievedTo, first.sievedTo) << text;
        EXPECT_EQ(params.kFactors, first.kFactors) << text;
        startInput();
        --tried_;
        SieveFile::save("again.txt", false, params.sievedTo + 1);
        endInput();
        ASSERT_EQ(readFile("again.txt"), saved) << text;
    }
}

// The services take the same files: mutated sieve files, with and without a
// byte-order mark, go through Duplicate, Merge (beside an unmutated copy) and
// Split.  Each ends without a crash or a hang, a refusal says why, and a merge
// that succeeds writes a file that begins with the header it merged under.
TEST_F(FuzzTest, Services) {
    Mutator mutator(seed_);
    std::filesystem::create_directory("m");
    for (uint64_t i = 0, n = share(1); i < n; ++i) {
        const std::size_t pick = mutator.below(std::size(SieveFileSeeds));
        std::string text = mutator.mutate(SieveFileSeeds[pick]);
        if (mutator.below(3) == 0) text = "\xEF\xBB\xBF" + text;
        const int service = static_cast<int>(i % 3);
        startInput();
        bool succeeded = false;
        try {
            if (service == 0) {
                writeFile("in.txt", text);
                options.serviceFileText = "in.txt";
                options.countText = "2";
                options.rangeText = "10";
                succeeded = DuplicateService::run();
            } else if (service == 1) {
                std::filesystem::remove("m/Merged.crb");
                writeFile("m/a.txt", SieveFileSeeds[pick]);
                writeFile("m/b.txt", text);
                options.mergeDirectoryText = "m";
                succeeded = MergeService::run();
            } else {
                writeFile("in.txt", text);
                options.serviceFileText = "in.txt";
                options.countText = "1";
                answers("100\ny\n");
                succeeded = SplitService::run();
            }
        } catch (const ProcessEnded&) {
        }
        endInput();
        if (!succeeded) {
            ASSERT_FALSE(shown().empty()) << "refused without a message:\n" << text;
            continue;
        }
        if (service == 1) {
            const std::string merged = readFile("m/Merged.crb");
            HeaderLine::Fields header;
            ASSERT_TRUE(HeaderLine::scan(merged.substr(0, merged.find('\n')).c_str(), header)) << text;
        }
    }
}

TEST_F(FuzzTest, ConfigurationFile) {
    Mutator mutator(seed_ + 1);
    const std::string seed =
        "TrayIcon = 1\nWorkerThreadPriorityLowest = 1\nPriority = Normal\nBitmapThreshold = 400000000\n"
        "MinutesBetweenWrites = 30\nIterationsBetweenWrites = 4\nDSM_TwoSaveFiles = 0\n"
        "DSM_AlwaysSave = 1\nTwoSaveFiles = 1\nDSM_LogDeleted = 0\nInputFileName = run/1000_work-a.txt\n"
        "KQTEST = 1\nHidden = 1\nThreads = 2\n";
    for (uint64_t i = 0, n = share(2); i < n; ++i) {
        startInput();
        const std::string text = mutator.mutate(seed);
        writeFile(ConfigFile::FileName, text);
        ProgramOptions settings;
        ConfigFile::load(settings);
        endInput();
        ASSERT_GE(settings.BitmapThreshold, 1) << text;
        ASSERT_LE(settings.BitmapThreshold, LargestBitmapThreshold) << text;
        ASSERT_GE(settings.MinutesBetweenWrites, MinimumMinutesBetweenWrites) << text;
        ASSERT_LE(settings.Threads, LargestThreadCount) << text;
        const std::string& name = settings.iniInputFileName;
        ASSERT_LT(name.size(), 1024u) << text;
        if (!name.empty()) {
            ASSERT_NE(name.front(), ' ') << text;
            ASSERT_NE(name.back(), ' ') << text;
        }
        // What is loaded saves and loads again to the same settings.
        std::remove(ConfigFile::FileName);
        ConfigFile::save(settings);
        ProgramOptions again;
        ConfigFile::load(again);
        ASSERT_EQ(again.BitmapThreshold, settings.BitmapThreshold) << text;
        ASSERT_EQ(again.MinutesBetweenWrites, settings.MinutesBetweenWrites) << text;
    }
}

bool isDigitsValue(const std::string& argument, const std::string& prefix) {
    return argument.rfind(prefix, 0) != 0 ||
           argument.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

TEST_F(FuzzTest, CommandLine) {
    Mutator mutator(seed_ + 2);
    const std::string seed =
        "-w\n-wp=out.txt\n-t=0\n-base=2\n-n=1000\n-kmin=1\n-kmax=100000\n-osp=1000000000\n-v\n-u\n"
        "-z\n-e\n-l=5\n-k=3*5*7\n-nmin=1\n-nmax=5000\n-ob=100\n-om=45\n-osf=2\n-osr=2.5\n-osu=10\n"
        "-osw=2\n-osg=-a5\n-osn=9\n-oa\n-ol\n-ou\n-own\n-c\n-ci=in.txt\n-cp=out.txt\n";
    for (uint64_t i = 0, n = share(2); i < n; ++i) {
        startInput();
        std::string text = mutator.mutate(seed);
        std::erase(text, '\0');  // an argument cannot hold one
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            arguments.push_back(text.substr(start, end - start));
        std::vector<const char*> argv = {"ccribler"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        ProgramOptions settings;
        const CommandLine::Outcome outcome =
            CommandLine::parse(static_cast<int>(argv.size()), argv.data(), settings);
        endInput();
        runState = RunState::Interrupted;
        for (const std::string* field : {&settings.typeText, &settings.baseText, &settings.fixedText,
                                         &settings.minText, &settings.maxText, &settings.inputFile,
                                         &settings.outputFile, &settings.testerParameters})
            ASSERT_LE(field->size(), MaxTextLength) << text;
        ASSERT_GE(settings.BitmapThreshold, 1) << text;
        ASSERT_LE(settings.BitmapThreshold, LargestBitmapThreshold) << text;
        ASSERT_GE(settings.incrementStep, 1) << text;
        if (settings.stopKind == StopKind::UpToP) {
            ASSERT_GE(settings.stopValue, 1000) << text;
        }
        if (settings.stopKind != StopKind::Manual) {
            ASSERT_GE(settings.stopValue, 1) << text;
        }
        if (outcome == CommandLine::Outcome::HelpPrinted) continue;
        // Each refused digits value was said.
        const std::string said = shown();
        for (const std::string& argument : arguments) {
            if (argument.empty() || argument[0] != '-') break;
            for (const char* prefix : {"-base=", "-t=", "-l=", "-n=", "-kmin=", "-kmax=", "-nmin=", "-nmax="}) {
                if (isDigitsValue(argument, prefix)) continue;
                ASSERT_NE(said.find(argument.substr(0, MaxTextLength) + " : Invalid value - ignored"),
                          std::string::npos)
                    << argument;
            }
        }
    }
}

TEST_F(FuzzTest, ConsoleReaders) {
    Mutator mutator(seed_ + 3);
    static const char* const items[] = {"a", "b", "c", "d", "e", "f"};
    const std::string seed = "y\n\n12\n0.0\n2.5\nabc\n3*5*7\n1000\n100\n50\n7\n" + std::string(1500, 'x') + "\nn\n";
    const SieveMode modes[] = {0x1, 0x101, 0x8001, 0x41, 0x141, 0x2A};
    for (uint64_t i = 0, n = share(2); i < n; ++i) {
        startInput();
        const std::string text = mutator.mutate(seed);
        FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (text.empty()) input = std::tmpfile();
        ASSERT_NE(input, nullptr);
        Console::input = input;
        options.Unattended = mutator.below(4) == 0;
        params.mode = modes[mutator.below(std::size(modes))];
        params.base = static_cast<uint32_t>(2 + mutator.below(4));
        bool sound = true;  // every reader's result within its bounds
        int endStatus = -1;
        try {
            for (int call = 0; call < 10000; ++call) {
                options.baseText.clear();
                options.fixedText.clear();
                options.minText.clear();
                options.maxText.clear();
                switch (mutator.below(9)) {
                    case 0: sound = sound && Console::readLine().size() <= MaxTextLength; break;
                    case 1: Console::askYesNo('y'); break;
                    case 2: Console::readInt("i = ", 7); break;
                    case 3: Console::readInt64("i = ", 7); break;
                    case 4: Console::readDouble("d = ", 0.1); break;
                    case 5: {
                        const int choice = Console::choose(items, 6, 0);
                        sound = sound && choice >= 0 && choice < 6;
                        break;
                    }
                    case 6: Console::promptBase(); break;
                    case 7: Console::promptFixedValue(); break;
                    default:
                        Console::promptRange();
                        sound = sound && params.rangeMin <= params.rangeMax;
                        break;
                }
            }
        } catch (const ProcessEnded& ended) {
            endStatus = ended.status;
        }
        endInput();
        ASSERT_TRUE(sound) << text;
        // Input runs out before 10,000 answers; the program then ends, saying so.
        ASSERT_EQ(endStatus, 1) << text;
        ASSERT_FALSE(shown().empty()) << "ended without a message:\n" << text;
        std::fclose(input);
        Console::input = stdin;
        params.kIsProduct = false;
        params.kFactors.clear();
    }
}
// The forms of the fixed-k files continued below: k.b^n+-1 in bases 2, 3, 10
// and 12, b^n+-k, k# and product k.
const FixedKFamily FixedKSeeds[] = {
    {0x101, 2, 3, {}, 0, 0},     {0x102, 2, 5, {}, 0, 0},    {0x101, 3, 2, {}, 0, 0},
    {0x102, 10, 2, {}, 0, 0},    {0x101, 12, 5, {}, 0, 0},   {0x8001, 2, 7, {}, 0, 0},
    {0x8002, 3, 4, {}, 0, 0},    {0x8001, 10, 3, {}, 0, 0},  {0x8002, 12, 7, {}, 0, 0},
    {0x141, 2, 13, {}, 0, 0},    {0x142, 2, 1, {3, 5, 7}, 0, 0},
};

TEST_F(FuzzTest, ContinuedFixedKFilesUnderAnyBitmapSize) {
    Mutator mutator(seed_ + 4);
    // Sizes the option turns into the standard threshold (a bitmap for these files).
    const char* const edges[] = {"0", "0.0000001", "485", "486", "1e308", "nan", "-1", "x"};
    const int64_t starts[] = {100, 500, 701, 702, 5000};
    const char* const kinds[] = {"using bitmap", "using array", "using fastarray"};
    for (uint64_t i = 0, n = std::max<uint64_t>(count_ / 2000, 9); i < n; ++i) {
        // The store each input is made for, in turn: a size above the range
        // (or at the option's edges), below it for dense values, and just
        // below it for values sparse enough for a fastarray; the fastarray
        // also needs a file sieved far enough for lookups to pay.
        const int kind = static_cast<int>(i % 3);
        FixedKFamily family = FixedKSeeds[mutator.below(std::size(FixedKSeeds))];
        family.nmin = static_cast<int64_t>(mutator.below(3000));
        family.nmax = family.nmin + 50 + static_cast<int64_t>(mutator.below(20000));
        const int64_t sievedTo = kind == 2 ? starts[1 + mutator.below(4)] : starts[mutator.below(5)];
        const std::vector<int64_t> all = FamilyOracle::survivors(family, static_cast<uint64_t>(sievedTo));
        if (all.size() < 2) continue;
        const auto range = static_cast<uint64_t>(all.back() - all.front());
        const uint64_t step = kind == 2 ? all.size() * 250 / range + 1
                              : kind == 1 ? 1 + mutator.below(10)
                                          : 1 + mutator.below(3) * mutator.below(200);
        std::vector<int64_t> ns;
        for (uint64_t at = mutator.below(step); at < all.size(); at += step) ns.push_back(all[at]);
        if (ns.size() < 2) continue;
        std::string size;
        if (kind == 0 && mutator.below(2) == 0) {
            size = edges[mutator.below(std::size(edges))];
        } else {
            const double factor = kind == 0 ? 3.0 : kind == 1 ? 0.3 : 0.99;
            char text[32];
            std::snprintf(text, sizeof text, "%.9f", static_cast<double>(ns.back() - ns.front()) * factor / 8388608.0);
            size = text;
        }
        const int64_t upTo = sievedTo + 1000 + static_cast<int64_t>(mutator.below(30000));
        const std::vector<std::string> arguments = {"-c", "-ci=in.txt", "-cp=out.txt", "-osp=" + std::to_string(upTo),
                                                    "-ob=" + size, "-ot=" + std::to_string(1 + mutator.below(3))};
        ++tried_;
        ScratchDirectory place(false);
        place.write("in.txt", fixedKFileText(family, sievedTo, ns));
        const ProgramProcess::Finished finished = ProgramProcess::run(place, arguments, "", std::chrono::seconds(120));
        std::string what;
        for (const std::string& argument : arguments) what += argument + " ";
        what += "\n" + place.read("in.txt").substr(0, 200);
        ASSERT_NE(finished.output.find(kinds[kind]), std::string::npos) << what << "\n" << finished.output;
        // The run ends by itself: at the p asked for, or (status 3) with every n removed.
        ASSERT_TRUE(finished.status == 0 || finished.status == 3) << what << "\n" << finished.output;
        const std::string out = place.read("out.txt");
        const std::string header = out.substr(0, out.find('\n'));
        const size_t tag = header.find("//Cribler:");
        const int64_t reached = std::stoll(header.substr(tag == std::string::npos ? 0 : tag + 10));
        if (finished.status == 0) {
            ASSERT_GE(reached, upTo - 1) << what;
        }
        std::vector<int64_t> kept;
        std::istringstream body(out.substr(out.find('\n') + 1));
        for (int64_t k, value; body >> k >> value;) kept.push_back(value);
        std::vector<uint64_t> applied;
        for (uint64_t p : FamilyOracle::oddPrimes(static_cast<uint64_t>(reached)))
            if (p > static_cast<uint64_t>(sievedTo)) applied.push_back(p);
        ASSERT_EQ(kept, FamilyOracle::survivors(family, ns, applied)) << what;
    }
}
}  // namespace
