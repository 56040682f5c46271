// A console conversation replayed in the test process: the answers come from a
// string, the output is captured, an ending of the process is caught as an
// exception, and the shared records are restored afterwards.  Each session
// works in a fresh temporary directory, where the output files go.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ScratchDirectory.h"
#include "core/SieveParams.h"
#include "control/Console.h"
#include "control/MainLoop.h"
#include "core/ProgramOptions.h"
#include "core/Tables.h"
#include "core/RunState.h"

namespace console_session {
// Thrown in place of ending the process.
struct ProcessEnded {
    int status;
};

[[noreturn]] inline void throwEnded(int status) { throw ProcessEnded{status}; }

class ConsoleSession : public ::testing::Test {
protected:
    void SetUp() override {
        savedOptions_ = options;
        savedParams_ = params;
        savedState_ = runState.load();
        savedRun_ = MainLoop::startRun;
        savedMemory_ = SieveFlow::memory;
        Tables::build();
        Console::exitSeam = &throwEnded;
        directory_ = std::make_unique<ScratchDirectory>(true);
    }

    void TearDown() override {
        closeInput();
        Console::exitSeam = &Console::exitNow;
        options = savedOptions_;
        params = savedParams_;
        runState = savedState_;
        MainLoop::startRun = savedRun_;
        SieveFlow::memory = savedMemory_;
        directory_.reset();
    }

    // The answers that the console reads next, replacing any left over.
    void answers(const std::string& text) {
        closeInput();
        input_ = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), input_);
        std::rewind(input_);
        Console::input = input_;
    }

    // Runs action with the output captured; ended is set when it ended the
    // process (the status is then in endStatus, otherwise NotEnded).
    template <typename Action>
    std::string output(Action action) {
        ended = false;
        endStatus = NotEnded;
        ::testing::internal::CaptureStdout();
        try {
            action();
        } catch (const ProcessEnded& end) {
            ended = true;
            endStatus = end.status;
        }
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    const ScratchDirectory& directory() const { return *directory_; }

    static constexpr int NotEnded = -1;
    bool ended = false;
    int endStatus = NotEnded;

private:
    void closeInput() {
        Console::input = stdin;
        if (input_) std::fclose(input_);
        input_ = nullptr;
    }

    FILE* input_ = nullptr;
    ProgramOptions savedOptions_;
    SieveParams savedParams_;
    int32_t savedState_ = 0;
    RunEnding (*savedRun_)(bool, const std::string&) = nullptr;
    SieveFlow::Memory savedMemory_;
    std::unique_ptr<ScratchDirectory> directory_;
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
}  // namespace console_session
