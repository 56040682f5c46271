// An output file of a service.  It is written aside under its name with
// ".saving" appended, synced, and only then renamed over its name, so an
// interrupted or failed service never leaves a torn file that looks whole: the
// name holds a complete file or nothing new.  A file that is never committed
// takes its temporary file away with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/OutputFile.h"

class ServiceOutput {
public:
    explicit ServiceOutput(std::string name);
    ~ServiceOutput();
    ServiceOutput(const ServiceOutput&) = delete;
    ServiceOutput& operator=(const ServiceOutput&) = delete;

    // Creates the temporary file; false when it cannot be created.
    bool create();
    OutputFile& out() { return file; }
    // Writes out, syncs, and renames the temporary file over the name; false
    // (and no temporary file left) when any step failed.
    bool commit();
    const std::string& name() const { return finalName; }

    // The ending of the temporary files; the Merge service leaves such files
    // out, since they are never complete.
    static constexpr const char* TemporarySuffix = ".saving";

private:
    std::string finalName;
    std::string temporaryName;
    OutputFile file;
    bool created = false;
};

// The outputs of a service that writes several files at once.
using ServiceOutputs = std::vector<std::unique_ptr<ServiceOutput>>;
