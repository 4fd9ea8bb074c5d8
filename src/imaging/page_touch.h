// Reads one byte of every memory page of a block. The kernel may have made the pages without
// our process ever touching them (pages made in advance, or written by another process): on
// some machines, virtual ones above all, the first read of each page from our side still
// costs a trip through the kernel or the hypervisor, and that trip is better taken while
// nobody waits than in a shot.
#pragma once

#include <cstddef>

void TouchPages(const void* memory, std::size_t bytes);

// Has the kernel read every page of a block once, as a write(2) from it does. On some
// virtual machines the kernel's first read of each page of ours costs as much as a first
// touch, even when our own code has written the page (a 6 MB write to a file took 20-40 ms
// from a fresh block, 1 ms from one written out before). The bytes go to an anonymous memory
// file, 1 MB at a time over the same place, which is gone on return.
void ReadPagesThroughKernel(const void* memory, std::size_t bytes);
