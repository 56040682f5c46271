// Runs the built program as a child process in a scratch directory, with its
// answers on standard input and its output collected, under a time limit so
// that a program waiting for input it never gets fails the test instead of
// hanging it.  A Session drives a conversation step by step (wait for a text,
// send a signal, type an answer); run() does it in one go.
#pragma once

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
    int status = -1;  // exit status, or -1 when killed or not started
    std::string output;
};

class Session {
public:
    Session(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
            std::chrono::seconds timeLimit = std::chrono::seconds(10))
        : deadline_(std::chrono::steady_clock::now() + timeLimit) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0) return;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[0]);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::close(fromChild[1]);
            if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
            std::vector<char*> argv = {const_cast<char*>(CCRIBLER_PATH)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(CCRIBLER_PATH, argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        ::signal(SIGPIPE, SIG_IGN);  // the program may end without reading its input
    }
    ~Session() { finish(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Types text (at most a pipe's worth, 64 KiB, before the program reads it).
    void type(const std::string& text) {
        if (input_ >= 0 && ::write(input_, text.data(), text.size()) < 0) closeInput();
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void signal(int number) {
        if (child_ > 0) ::kill(child_, number);
    }
    // Reads output until it holds text (true) or the output ends or time runs out.
    bool waitFor(const std::string& text) {
        while (finished_.output.find(text) == std::string::npos)
            if (!readSome()) return false;
        return true;
    }
    // Closes the input, reads the rest of the output and collects the status;
    // a program still running at the time limit is killed.
    const Finished& finish() {
        closeInput();
        while (readSome()) {
        }
        if (output_ >= 0) ::close(output_);
        output_ = -1;
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
            finished_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            child_ = -1;
        }
        return finished_;
    }

private:
    bool readSome() {
        if (output_ < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        pollfd ready = {output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            signal(SIGKILL);
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        finished_.output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    std::chrono::steady_clock::time_point deadline_;
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    Finished finished_;
};

// Runs ccribler in directory with the arguments and input as everything typed.
inline Finished run(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
                    const std::string& input, std::chrono::seconds timeLimit = std::chrono::seconds(10)) {
    Session session(directory, arguments, timeLimit);
    session.type(input);
    return session.finish();
}
}  // namespace ProgramProcess
