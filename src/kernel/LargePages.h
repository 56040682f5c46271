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

// bytes (rounded up to a multiple of Page) of uninitialised memory aligned to Page;
// throws std::bad_alloc when there is none.
void* allocate(size_t bytes);

// An allocator for lists that grow to megabytes and are written once each
// time they fill (the worker windows' events): blocks of a page or more come
// in large pages, the smaller ones from the ordinary heap.
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < Page) return std::allocator<T>{}.allocate(n);
        return static_cast<T*>(LargePages::allocate((bytes + Page - 1) / Page * Page));
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) < Page)
            std::allocator<T>{}.deallocate(p, n);
        else
            Free{}(p);
    }
    template <typename U>
    bool operator==(const Allocator<U>&) const {
        return true;
    }
};

}  // namespace LargePages
