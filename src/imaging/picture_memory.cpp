#include "picture_memory.h"

#include <cstdint>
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

void GiveBackPictureMemory(void* memory, std::size_t bytes, std::size_t from) {
    if (bytes < kLargePage || from >= bytes) return;
    // The block was asked for in whole large pages, so its last one may go whole.
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = RoundedToLargePages(start + from);
    const std::uintptr_t end = start + RoundedToLargePages(bytes);
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void KeepFreedMemory() {
    // Larger blocks are always mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void ShareOneHeap() { mallopt(M_ARENA_MAX, 1); }

void ReturnFreeMemory() { malloc_trim(0); }
