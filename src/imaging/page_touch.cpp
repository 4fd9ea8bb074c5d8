#include "page_touch.h"

#include <cstdint>
#include <unistd.h>

void TouchPages(const void* memory, std::size_t bytes) {
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto* bytesIn = static_cast<const volatile std::uint8_t*>(memory);
    for (std::size_t at = 0; at < bytes; at += page) (void)bytesIn[at];
}
