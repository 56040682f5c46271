// A buffered output file for the writers of sieve files.  Opening retries
// every 10 ms until it succeeds, because the user may free the disk or close
// the program that holds the file; unlike a silent retry it tells the user
// which file and why, at most once a minute.  Writes are buffered in 1 MiB
// and a failed write is remembered, so the caller checks once at the end.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// Tells the user that a file cannot be written: at once, then at most once a
// minute for as long as the failures go on; and waits between the attempts.
// A break that finds no sieve to stop while the attempts go on (the second
// Ctrl-C, or a SIGTERM after the first) gives the write up: the program says
// so and ends at once with status 1, leaving the file on disk as it was (the
// parts of a new range, which are no sieve file without the rest of them,
// are removed).
class RetryNotice {
public:
    // partsFile: the parts file of a new range being sieved (empty: none).
    explicit RetryNotice(std::string partsFile = {}) : partsFile_(std::move(partsFile)) { restart(); }
    void failed(const std::string& name, int error);
    // Sleeps 10 ms, or gives up (removing leftover, a file the write made
    // aside, when there is one, and the parts file).
    void wait(const std::string& name, const std::string& leftover = {});
    // Only the breaks from now on count.
    void restart();
    // The parts file that giving up removes from now on (empty: none).
    void removeOnGivingUp(const std::string& partsFile) { partsFile_ = partsFile; }

private:
    bool shown = false;
    std::time_t lastShown = 0;
    uint32_t breaksAtStart = 0;
    std::string partsFile_;
};

class OutputFile {
public:
    explicit OutputFile(std::size_t bufferSize = std::size_t{1} << 20);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing, appending or from empty; retries every 10 ms
    // until it can, naming shownName in the notice.
    void open(const std::string& path, bool append, const std::string& shownName,
              RetryNotice& notice);
    // Opens path for writing from empty, once; false when it cannot (errorCode()
    // says why).  For callers that report a failure rather than wait it out.
    bool tryOpen(const std::string& path);
    // Gives the new file the permission bits of the file at path, if any.
    void copyModeFrom(const std::string& path);

    void put(char c) {
        if (used == buffer.size()) flush();
        buffer[used++] = c;
    }
    void put(const char* text);
    void put(const char* data, std::size_t length);
    void putNumber(int64_t value);

    // Writes what is buffered, syncs to the disk when asked and closes.  false
    // when any write (or the sync) failed; errorCode() says why.
    bool finish(bool sync);
    // Size of the file when it was opened.
    int64_t initialSize() const { return sizeAtOpen; }
    int errorCode() const { return error; }

private:
    void flush();

    int fd = -1;
    int error = 0;
    int64_t sizeAtOpen = 0;
    std::vector<char> buffer;
    std::size_t used = 0;
};

// Makes the directory entry changes of a rename durable.
void syncDirectoryOf(const std::string& path);
