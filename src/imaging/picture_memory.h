// Memory for whole pictures. A screen's worth (megabytes) is asked of the kernel in 2 MB
// aligned blocks that it may back by large pages: the first write then costs a few page
// faults instead of one per 4 KB page, which is most of a first shot's time on machines
// where a fault is dear (virtual machines above all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

void* AllocatePictureMemory(std::size_t bytes);
void FreePictureMemory(void* memory, std::size_t bytes);
// The bytes of such a block from `from` on are needed no more: the whole large pages among
// them go back to the kernel now, and read as zeros afterwards. A block below one large page
// keeps all its memory.
void GiveBackPictureMemory(void* memory, std::size_t bytes, std::size_t from);

// From now on the heap keeps what is freed (blocks of up to 32 MB) until ReturnFreeMemory,
// instead of giving it back as soon as it lies at the heap's end: the encoders' work areas of
// one shot then serve the next in pages that are already there, where a fresh page costs a
// fault and a shot thousands of them.
void KeepFreedMemory();
// Every thread made from now on allocates from the main heap. A thread's own heap never
// gives its free end back (ReturnFreeMemory trims only the main heap's), so a screen's
// bitmap made on a helper thread would stay in memory for good. Called before any thread.
void ShareOneHeap();
// Gives the free memory of the heap back to the kernel.
void ReturnFreeMemory();

template <class T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U>
    PictureAllocator(const PictureAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePictureMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreePictureMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PictureAllocator<U>&) const { return true; }
};

using PictureBytes = std::vector<std::uint8_t, PictureAllocator<std::uint8_t>>;
