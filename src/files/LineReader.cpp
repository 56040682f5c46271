// A line that ends inside the buffer is terminated in place (its newline
// becomes the NUL); a piece without a newline, which needs its next byte, is
// copied out.  The buffer is topped up whenever less than one piece is left.
#include "files/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

LineReader::~LineReader() {
    if (fd >= 0) ::close(fd);
}

bool LineReader::open(const std::string& name) {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    buffer.resize(std::max(bufferSize, 4 * (MaxPiece + 1)));
    rewind();
    return true;
}

void LineReader::rewind() {
    if (::lseek(fd, 0, SEEK_SET) != 0) error = true;
    begin = end = 0;
    atEnd = false;
    atStart = true;
}

void LineReader::refill() {
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    while (!atEnd && end < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + end, buffer.size() - end);
        if (got > 0) {
            end += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            atEnd = true;
            error = error || got < 0;
        }
    }
}

char* LineReader::next() {
    if (end - begin <= MaxPiece && !atEnd) refill();
    // A UTF-8 byte-order mark, which some editors put first, is no part of the text.
    if (atStart && end - begin >= 3 && std::memcmp(buffer.data() + begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
    atStart = false;
    if (begin == end) return nullptr;
    char* start = buffer.data() + begin;
    const std::size_t look = std::min(end - begin, MaxPiece);
    if (auto* newline = static_cast<char*>(std::memchr(start, '\n', look))) {
        *newline = '\0';
        begin += static_cast<std::size_t>(newline - start) + 1;
        return start;
    }
    std::memcpy(piece, start, look);
    piece[look] = '\0';
    begin += look;
    return piece;
}
