// Blocks of memory in pages of 2 MiB where the system grants them: for the
// prime generator's buffers that are written at random or filled once and
// large (tens of megabytes), so that they cost fewer faults when first
// touched and fewer misses of the address translation buffers after.
#pragma once

#include <cstddef>
#include <memory>

namespace LargePages {

constexpr size_t Page = size_t{1} << 21;

struct Free {
    void operator()(void* p) const;
};
template <typename T>
using Block = std::unique_ptr<T, Free>;

// bytes (a multiple of Page) of uninitialised memory aligned to Page;
// throws std::bad_alloc when there is none.
void* allocate(size_t bytes);

}  // namespace LargePages
