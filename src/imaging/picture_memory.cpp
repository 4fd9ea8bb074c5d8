#include "picture_memory.h"

#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t RoundedToLargePages(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocatePictureMemory(std::size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes);
    void* memory = std::aligned_alloc(kLargePage, RoundedToLargePages(bytes));
    if (!memory) throw std::bad_alloc();
    // Only advice: where the kernel offers no large pages the memory is simply ordinary.
    madvise(memory, RoundedToLargePages(bytes), MADV_HUGEPAGE);
    return memory;
}

void FreePictureMemory(void* memory, std::size_t bytes) {
    if (bytes < kLargePage)
        ::operator delete(memory);
    else
        std::free(memory);
}

void KeepFreedMemory() {
    // Larger blocks are always mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void ReturnFreeMemory() { malloc_trim(0); }
