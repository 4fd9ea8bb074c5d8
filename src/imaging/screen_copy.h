// Copying screen pixels into a bitmap: one pass from the server's B, G, R, X pixels into
// the bitmap's own layout (24-bit bytes or nearest halftone indices), and the same
// conversion for drawing a small masked picture such as the mouse pointer.
#pragma once

#include "bitmap.h"
#include "core/geometry.h"

#include <cstddef>
#include <cstdint>

// Screen pixels, 4 bytes each (blue, green, red, unused), rows top first, covering `area`
// of the screen.
struct ScreenPixels {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    TRect area;
};

// Copies the screen rectangle `source` onto the whole of `target`, whose size must be the
// source's size. Pixels of the source that `pixels` does not cover (off the screen) become
// black. Nothing outside the bitmap's storage is ever written.
void CopyScreenToBitmap(TBitmap& target, const TRect& source, const ScreenPixels& pixels);

// A small picture with a mask: pixels are B, G, R, X; mask bytes are non-zero where the
// picture is opaque.
struct MaskedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* pixels = nullptr;
    const std::uint8_t* mask = nullptr;
};

// Draws the opaque pixels of `image` with its top-left corner at (x, y) of `target`,
// clipped to the bitmap.
void DrawMaskedImage(TBitmap& target, std::int32_t x, std::int32_t y, const MaskedImage& image);
