// Work bitmaps for tests: one of a size and pixel format, as a shot's is made.
#pragma once

#include "imaging/bitmap.h"
#include "core/geometry.h"

#include <cstdint>

inline TBitmap MakeBitmap(std::int32_t w, std::int32_t h, TPixelFormat format) {
    TBitmap b;
    b.SetWidth(w);
    b.SetHeight(h);
    b.SetPixelFormat(format);
    return b;
}

// One of the rectangle's size.
inline TBitmap MakeBitmap(const TRect& r, TPixelFormat format) {
    return MakeBitmap(std::int32_t(r.Width()), std::int32_t(r.Height()), format);
}
