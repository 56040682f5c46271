// Lines of a text file, read the way a 1024-byte fgets buffer reads them: a
// line of up to 1022 characters comes out whole (without its newline); a
// longer one comes out in pieces of 1023 characters.  The file streams
// through one 1 MiB buffer and most lines are handed out in place, so a file
// of any size costs the buffer and nothing more.  A UTF-8 byte-order mark at
// the start of the file is passed over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LineReader {
public:
    static constexpr std::size_t MaxPiece = 1023;

    // A smaller buffer suits readers that keep many files open at once; it
    // must hold more than one piece.
    explicit LineReader(std::size_t bufferBytes = std::size_t{1} << 20) : bufferSize(bufferBytes) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // false when the file cannot be opened for reading.
    bool open(const std::string& name);
    // The next line or piece, NUL-terminated; valid until the next call.
    // nullptr at the end of the file.
    char* next();
    // Back to the first line.
    void rewind();
    // A read error ended the file early.
    bool failed() const { return error; }

private:
    void refill();

    std::size_t bufferSize;
    int fd = -1;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool atEnd = false;
    bool atStart = true;  // nothing handed out since the open or the rewind
    bool error = false;
    char piece[MaxPiece + 1];
};
