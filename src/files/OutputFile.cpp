// Buffered writing with retried opens and a remembered error.  Numbers are
// formatted by hand: a save writes tens of millions of them.
#include "files/OutputFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "core/RunState.h"
#include "files/Progress.h"

// Bytes gather in the OutputFile's buffer and reach the descriptor when it fills up or at finish.
// A caller opens, optionally copies the mode, puts text and numbers, and calls finish, which gives
// the verdict on all of it. The error field keeps the first failure and silences later writes
// until the next open. RetryNotice paces the repeated attempts: failed reports the reason, wait
// sleeps and ends the process once the break count differs from the one restart took.
void RetryNotice::failed(const std::string& name, int errorNumber) {
    const std::time_t now = currentTime();
    if (shown && now - lastShown < 60) return;
    shown = true;
    lastShown = now;
    ShowStatusF("Cannot write the file %s: %s - trying again every 10 ms...", name.c_str(),
                std::strerror(errorNumber));
}

// bufferSize must be at least 1: put(char) stores its byte right after a flush, without checking
// for room again.
OutputFile::OutputFile(std::size_t bufferSize) : buffer(bufferSize) {}

OutputFile::~OutputFile() {
    // Reached only when finish was not called; bytes still in the buffer are dropped, not written.
    if (fd >= 0) ::close(fd);
}

void RetryNotice::restart() { breaksAtStart = repeatedBreaks.load(); }

void RetryNotice::wait(const std::string& name, const std::string& leftover) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (repeatedBreaks.load() == breaksAtStart) return;
    if (!leftover.empty()) ::unlink(leftover.c_str());
    // The parts of a new range are no sieve file without the rest of them.
    if (!partsFile_.empty()) ::unlink(partsFile_.c_str());
    ShowStatusF("#mWriting %s was given up - the file on disk is as it was before. Program terminated.",
                name.c_str());
    // Worker threads may still be running: _Exit leaves without running the
    // destructors they might be using.
    std::_Exit(1);
}

void OutputFile::open(const std::string& path, bool append, const std::string& shownName,
                      RetryNotice& notice) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    while ((fd = ::open(path.c_str(), flags, 0666)) < 0) {
        notice.failed(shownName, errno);
        notice.wait(shownName);
    }
    error = 0;
    used = 0;
    // The seek gives an appended file's old length, to which a failed append can be cut back; a
    // file that cannot seek counts as 0.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    sizeAtOpen = end < 0 ? 0 : end;
}

bool OutputFile::tryOpen(const std::string& path) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    used = 0;
    sizeAtOpen = 0;
    return fd >= 0;
}

void OutputFile::copyModeFrom(const std::string& path) {
    struct stat old {};
    // The default permissions are fine when the old ones cannot be copied.
    if (::stat(path.c_str(), &old) == 0) std::ignore = ::fchmod(fd, old.st_mode & 07777);
}

void OutputFile::flush() {
    const char* data = buffer.data();
    std::size_t left = used;
    // Emptied even if the write fails, so the put loops always find room and end; after an error
    // the bytes are discarded.
    used = 0;
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // An interrupted write leaves data and left alone, so the same bytes are tried again.
            if (errno != EINTR) error = errno;
            continue;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void OutputFile::put(const char* text) {
    while (*text != '\0') put(*text++);
}

void OutputFile::put(const char* data, std::size_t length) {
    while (length > 0) {
        if (used == buffer.size()) flush();
        const std::size_t room = std::min(length, buffer.size() - used);
        std::memcpy(buffer.data() + used, data, room);
        used += room;
        data += room;
        length -= room;
    }
}

namespace {
// "00" to "99": two digits per division when a number is written out.
constexpr auto DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();
}  // namespace

// Digits are laid down from the back of the array: -12345 stores 45, then 23, then the single 1,
// then the sign. Zero takes the one-digit branch.
void OutputFile::putNumber(int64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart; its 19 digits
    // and sign still fit in digits.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    while (magnitude >= 100) {
        const auto pair = static_cast<std::size_t>(magnitude % 100) * 2;
        magnitude /= 100;
        first -= 2;
        first[0] = DigitPairs[pair];
        first[1] = DigitPairs[pair + 1];
    }
    if (magnitude >= 10) {
        first -= 2;
        first[0] = DigitPairs[magnitude * 2];
        first[1] = DigitPairs[magnitude * 2 + 1];
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--first = '-';
    const auto length = static_cast<std::size_t>(end - first);
    if (buffer.size() - used < length) {
        put(first, length);
        return;
    }
    std::memcpy(buffer.data() + used, first, length);
    used += length;
}

bool OutputFile::finish(bool sync) {
    flush();
    if (sync && error == 0 && ::fsync(fd) != 0) error = errno;
    // Some file systems report a failed write only at close, so its result counts too, but never
    // replaces an earlier error.
    if (::close(fd) != 0 && error == 0) error = errno;
    // Keeps the destructor from closing a number that may by then belong to another file.
    fd = -1;
    return error == 0;
}

void syncDirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash is kept so that /x gives the root directory, not an empty name.
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    // The rename itself has happened; a failure here only leaves its
    // durability in doubt.
    std::ignore = ::fsync(dirFd);
    ::close(dirFd);
}
