// Runs the built program as a child process in a scratch directory, with its
// answers on standard input and its output collected, under a time limit so
// that a program waiting for input it never gets fails the test instead of
// hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ScratchDirectory.h"

namespace ProgramProcess {
struct Finished {
    int status = -1;  // exit status, or -1 when killed
    std::string output;
};

// Runs ccribler in directory with the arguments, feeding input to its standard
// input (closed after it; at most a pipe's worth, 64 KiB), and collects
// standard output.  A run that takes longer than timeLimit is killed.
inline Finished run(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                    const std::string& input, std::chrono::seconds timeLimit = std::chrono::seconds(10)) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
        std::vector<char*> argv = {const_cast<char*>(CCRIBLER_PATH)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(CCRIBLER_PATH, argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && ::write(toChild[1], input.data(), input.size()) < 0) {
        // The program may end without reading its input.
    }
    ::close(toChild[1]);

    Finished finished;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    char buffer[4096];
    for (;;) {
        pollfd ready = {fromChild[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t got = ::read(fromChild[0], buffer, sizeof buffer);
        if (got <= 0) break;
        finished.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fromChild[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}
}  // namespace ProgramProcess
