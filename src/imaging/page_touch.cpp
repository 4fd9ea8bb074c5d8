#include "page_touch.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void TouchPages(const void* memory, std::size_t bytes) {
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto* bytesIn = static_cast<const volatile std::uint8_t*>(memory);
    for (std::size_t at = 0; at < bytes; at += page) (void)bytesIn[at];
}

void ReadPagesThroughKernel(const void* memory, std::size_t bytes) {
    constexpr std::size_t kPart = std::size_t(1) << 20;
    const int file = memfd_create("pictavan-page-read", MFD_CLOEXEC);
    if (file < 0) return;  // only a head start: the first real write pays instead
    const auto* from = static_cast<const char*>(memory);
    for (std::size_t at = 0; at < bytes; at += kPart) {
        const std::size_t part = std::min(kPart, bytes - at);
        if (pwrite(file, from + at, part, 0) != ssize_t(part)) break;
    }
    close(file);
}
