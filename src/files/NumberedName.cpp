// Numbered file names: the source name is split after its last directory
// separator and the number is put between the two parts.
#include "files/NumberedName.h"

namespace {
std::string numbered(const std::string& number, const std::string& source) {
    std::size_t cut = source.find_last_of("\\/");
    std::size_t fileStart = cut == std::string::npos ? 0 : cut + 1;
    return source.substr(0, fileStart) + number + "_" + source.substr(fileStart);
}
}  // namespace

std::string makeNumberedName(int32_t number, const std::string& source) {
    return numbered(std::to_string(number), source);
}

std::string makeNumberedName64(int64_t number, const std::string& source) {
    return numbered(std::to_string(number), source);
}
