// Reads one byte of every memory page of a block. The kernel may have made the pages without
// our process ever touching them (pages made in advance, or written by another process): on
// some machines, virtual ones above all, the first read of each page from our side still
// costs a trip through the kernel or the hypervisor, and that trip is better taken while
// nobody waits than in a shot.
#pragma once

#include <cstddef>

void TouchPages(const void* memory, std::size_t bytes);
