// The temporary file lives in the same directory as the name, so the rename
// that publishes it is atomic; the directory is synced after it so that the
// new name survives a crash too.
#include "services/ServiceOutput.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {
// Services may hold a hundred outputs open at once; a small buffer each keeps
// their memory modest.
constexpr std::size_t BufferBytes = std::size_t{1} << 16;
}  // namespace

ServiceOutput::ServiceOutput(std::string name)
    : finalName(std::move(name)), temporaryName(finalName + TemporarySuffix), file(BufferBytes) {}

ServiceOutput::~ServiceOutput() {
    // The file itself is closed by its own destructor.
    if (created) ::unlink(temporaryName.c_str());
}

bool ServiceOutput::create() {
    created = file.tryOpen(temporaryName);
    return created;
}

bool ServiceOutput::commit() {
    created = false;
    const bool written = file.finish(true);
    if (!written || std::rename(temporaryName.c_str(), finalName.c_str()) != 0) {
        ::unlink(temporaryName.c_str());
        return false;
    }
    syncDirectoryOf(finalName);
    return true;
}
