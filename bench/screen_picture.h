// Realistic desktop pictures for benchmarks, as B, G, R, X pixels; always the same picture
// for the same size and kind.
//  - Desktop: flat window areas, title bars, lines of text-like strokes and a photo-like
//    region.
//  - Busy: the hard case for the colour conversions: gradients everywhere (no two
//    neighbours alike), a block of random-colour noise like a detailed photo, and text
//    windows on top.
#pragma once

#include "imaging/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx;  // width * height * 4 bytes, rows top first
    std::size_t Stride() const { return std::size_t(width) * 4; }
};

enum class ScreenKind { Desktop, Busy };

ScreenPicture MakeScreenPicture(int width, int height, ScreenKind kind = ScreenKind::Desktop);

// The picture copied into a bitmap of that pixel format, as a shot of the whole screen is.
TBitmap ScreenShot(int width, int height, ScreenKind kind, TPixelFormat format);
