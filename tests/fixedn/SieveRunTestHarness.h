// In-process sieve runs for the driver's tests: a scratch directory as the
// current one with the console captured, the shared records reset and filled
// for a family, a new or continued run, and the sieve file read back.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "core/Tables.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "core/RunState.h"
#include "files/SieveFile.h"
#include "run/SieveRun.h"
#include "support/FamilyOracle.h"
#include "support/ReadIntoParams.h"

namespace SieveRunTestHarness {

namespace fs = std::filesystem;

// A fresh directory as the current one, and standard output sent to a file
// in it (shown on the console instead when CRIBLER_TEST_OUTPUT is set), for
// the life of one run.
class RunPlace {
public:
    RunPlace() {
        char pattern[] = "/tmp/cribler-run-XXXXXX";
        dir_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        std::fflush(stdout);
        savedOut_ = dup(1);
        if (std::getenv("CRIBLER_TEST_OUTPUT") == nullptr) {
            int file = open((dir_ / "console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, 1);
            close(file);
        }
    }
    ~RunPlace() {
        restore();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // Everything printed so far; the console is given back first, so that
    // test failures that follow are seen.
    std::string console() {
        restore();
        std::ifstream in(dir_ / "console.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

private:
    void restore() {
        if (savedOut_ < 0) return;
        std::fflush(stdout);
        dup2(savedOut_, 1);
        close(savedOut_);
        savedOut_ = -1;
    }
    std::filesystem::path dir_, previous_;
    int savedOut_ = -1;
};

struct SieveFileContents {
    int64_t sievedTo = 0;
    std::vector<int64_t> ks;
    std::vector<int32_t> ns;
};

inline SieveFileContents readBack(const std::string& name) {
    SieveFileContents out;
    std::ifstream in(name);
    std::string line;
    std::getline(in, line);
    out.sievedTo = std::stoll(line.substr(0, line.find(':')));
    int64_t k;
    int32_t n;
    while (in >> k >> n) {
        out.ks.push_back(k);
        out.ns.push_back(n);
    }
    return out;
}

inline void resetRecords() {
    params = SieveParams{};
    options = ProgramOptions{};
    CandidateStore::release();
    Tables::build();
    options.outputFile = "out.txt";
    options.stopKind = StopKind::UpToP;
    options.Unattended = true;
    currentTime = systemTime;
}

inline void setFamily(const Family& family) {
    params.mode = family.mode;
    params.typeIndex = SieveCatalogue::indexOf(family.mode);
    params.base = family.base;
    params.fixedValue = family.n;
    params.rangeMin = family.kmin;
    params.rangeMax = family.kmax;
    params.chainLength = family.chainLength;
    params.sievedTo = 1;
}

// A new sieve of the family up to (below) upTo; the file read back.
// In the current directory; the records can be adjusted between the reset
// and the run by `adjust`.
template <typename Adjust>
SieveFileContents runNewHere(const Family& family, int64_t upTo, Adjust adjust) {
    resetRecords();
    setFamily(family);
    options.stopValue = upTo;
    options.newFile = true;
    adjust();
    SieveRun::start(true);
    return readBack("out.txt");
}

inline SieveFileContents runNew(const Family& family, int64_t upTo) {
    RunPlace place;
    return runNewHere(family, upTo, [] {});
}

// A continued sieve in the current directory: a file with the given header
// values and candidates, read as the main loop reads it (after `adjust` has
// changed the records as it wishes; `read` sees the store), then sieved up
// to upTo.
template <typename Adjust, typename Read>
SieveFileContents runContinuedHere(const Family& family, int64_t sievedTo, const std::vector<int64_t>& ks,
                                   int64_t upTo, Adjust adjust, Read read) {
    resetRecords();
    {
        std::ofstream file("in.txt");
        file << sievedTo << ":X:" << family.chainLength << ":" << family.base << ":" << family.mode
             << "\n";
        for (int64_t k : ks) file << k << " " << family.n + (SieveFile::shiftsExponent(family.mode, family.base) ? 1 : 0) << "\n";
    }
    setFamily(family);
    adjust();
    if (!readIntoParams("in.txt")) {
        ADD_FAILURE() << "could not read the continued file";
        return {};
    }
    read();
    options.stopValue = upTo;
    options.newFile = false;
    SieveRun::start(false);
    return readBack("out.txt");
}

// The same in a place of its own, with that many threads.
inline SieveFileContents runContinued(const Family& family, int64_t sievedTo,
                               const std::vector<int64_t>& ks, int64_t upTo,
                               int64_t bitmapThreshold, bool* usedFastArray = nullptr,
                               unsigned threads = 1) {
    RunPlace place;
    return runContinuedHere(
        family, sievedTo, ks, upTo,
        [&] {
            options.BitmapThreshold = bitmapThreshold;
            options.Threads = threads;
        },
        [&] {
            if (usedFastArray != nullptr) *usedFastArray = store.isFastArray;
        });
}

// A whole file as text (empty when it does not exist).
inline std::string contentsOf(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The console's closing line of a run ("Output file 'out.txt' generated,
// contains ..."), or nothing.
inline std::string closingCount(const std::string& console) {
    const auto at = console.rfind("Output file 'out.txt' generated, contains");
    if (at == std::string::npos) return "";
    return console.substr(at, console.find('\n', at) - at);
}

// The program itself, run in the current directory with its output going
// where this process's goes; status() waits for its exit status.
struct Child {
    pid_t pid = -1;
    int status() {
        int s = 0;
        waitpid(pid, &s, 0);
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
};

inline Child launch(const std::vector<std::string>& args) {
    std::fflush(stdout);
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        std::vector<char*> argv;
        std::string program = CCRIBLER_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

inline std::vector<uint64_t> primesBetween(uint64_t above, uint64_t upTo) {
    std::vector<uint64_t> out;
    mpz_class q(static_cast<unsigned long>(above));
    for (;;) {
        mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
        if (q.get_ui() > upTo) break;
        out.push_back(q.get_ui());
    }
    return out;
}

inline std::string describe(const Family& s) {
    std::ostringstream text;
    text << "mode 0x" << std::hex << s.mode << std::dec << " base " << s.base << " n " << s.n
         << " k " << s.kmin << ".." << s.kmax << " chain " << s.chainLength;
    return text.str();
}

}  // namespace SieveRunTestHarness
