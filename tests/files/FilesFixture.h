// A scratch directory and saved globals for the tests of the files subsystem:
// each test works in its own fresh directory, and the process-wide records it
// changes (params, options, the store, the run values, the rate window, the
// clock) are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/SieveParams.h"
#include "control/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "files/RunState.h"
#include "fixedn/RunValues.h"

class FilesFixture : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cribler-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        savedParams = params;
        savedOptions = options;
        savedRunValues = runValues;
        savedWindow = rateWindow;
        savedClock = currentTime;
        savedState = runState.load();
    }

    void TearDown() override {
        CandidateStore::release();
        params = savedParams;
        options = savedOptions;
        runValues = savedRunValues;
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

private:
    SieveParams savedParams;
    ProgramOptions savedOptions;
    RunValues savedRunValues;
    RateWindow savedWindow;
    TimeSource savedClock = nullptr;
    int32_t savedState = 0;
};
