// What the first shot after the start would otherwise make while the user waits, made on a
// thread of its own once the start is over: the colour table (for an 8-bit format), the
// helper thread of the conversion, a first run of the JPEG and GIF writers, and the work
// bitmap at the screen's size in the chosen pixel format, its memory written once and read
// once by the kernel, as the file's write will. The first shot takes the bitmap when it has
// the shape that shot needs.
#pragma once

#include "imaging/bitmap.h"

#include <cstdint>
#include <optional>
#include <thread>

class FirstShotPreparation {
public:
    // No bitmap is made without a format, or for an empty size.
    FirstShotPreparation(std::int32_t width, std::int32_t height, std::optional<TPixelFormat> format);

    // Waits for the preparation to end; the bitmap made (empty when none was made, or when
    // taken before). Call from the thread that made this object.
    TBitmap Take();

private:
    TBitmap bitmap_;
    std::jthread thread_;  // last: joined before the bitmap goes
};
