// A scratch directory and saved globals for the tests of the files subsystem:
// each test works in its own fresh directory with a run context of its own,
// and the process-wide records it changes (params, options, the store, the
// rate window, the clock) are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "core/RunContext.h"
#include "core/RunState.h"

// A child process whose standard output (unbuffered, as in the program) goes
// into a pipe that the test reads when the child has ended.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

inline Child startChild(const std::function<void()>& body) {
    int out[2];
    if (pipe(out) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        body();
        _exit(0);
    }
    close(out[1]);
    return {pid, out[0]};
}

// Ends the child (killing it first when asked) and returns what it printed;
// its exit code goes to *exitCode (-1 when it did not exit by itself).
inline std::string finishChild(Child child, bool killFirst, int* exitCode = nullptr) {
    if (killFirst) kill(child.pid, SIGKILL);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.output, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

class FilesFixture : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cribler-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        savedParams = params;
        savedOptions = options;
        savedWindow = rateWindow;
        savedClock = currentTime;
        savedState = runState.load();
    }

    void TearDown() override {
        CandidateStore::release();
        params = savedParams;
        options = savedOptions;
        rateWindow = savedWindow;
        currentTime = savedClock;
        runState.store(savedState);
        std::filesystem::remove_all(directory);
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    void write(const std::string& name, const std::string& contents) const {
        std::ofstream(path(name), std::ios::binary) << contents;
    }

    std::string contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    std::string directory;
    // The run that the code under test is handed.
    RunContext run;

private:
    SieveParams savedParams;
    ProgramOptions savedOptions;
    RateWindow savedWindow;
    TimeSource savedClock = nullptr;
    int32_t savedState = 0;
};
