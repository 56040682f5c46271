#include "kernel/LargePages.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace LargePages {

void Free::operator()(void* p) const { std::free(p); }

void* allocate(size_t bytes) {
    // aligned_alloc takes only whole multiples of the alignment.
    bytes = (bytes + Page - 1) / Page * Page;
    void* p = std::aligned_alloc(Page, bytes);
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are small
    return p;
}

}  // namespace LargePages
