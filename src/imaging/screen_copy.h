// Copying screen pixels into a bitmap: one pass from the server's B, G, R, X pixels into
// the bitmap's own layout (24-bit bytes or nearest halftone indices), and the same
// conversion for drawing a small masked picture such as the mouse pointer.
#pragma once

#include "bitmap.h"
#include "core/geometry.h"
#include "row_progress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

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

// The same for rows firstRow..endRow-1 of `target` only, for a screen read a band of rows at
// a time; the bitmap's storage must be its own already (TBitmap::BeginOverwrite).
void CopyScreenRows(TBitmap& target, const TRect& source, const ScreenPixels& pixels, std::int32_t firstRow,
                    std::int32_t endRow);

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

// A masked picture and where its top-left corner goes.
struct PlacedImage {
    MaskedImage image;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What reads a picture while it is being copied: `read` runs on the calling thread while the
// rows are copied top first on another, and learns from `progress` how many rows are done.
// `overlay`, when given, is drawn over the copy (as DrawMaskedImage draws) before any row it
// covers counts as done.
struct ReadAlongside {
    std::optional<PlacedImage> overlay;
    RowProgress* progress = nullptr;
    std::function<void()> read;
};

// CopyScreenToBitmap with the overlay drawn in, while reader.read runs. Copies made of the
// bitmap inside read share the rows being written: only the rows that progress calls done
// may be read there, and nothing may write the bitmap or its copies until this returns.
// On one processor the copy is made first and read runs after it. An error raised by read
// propagates once the copy has ended.
void CopyScreenToBitmapAlongside(TBitmap& target, const TRect& source, const ScreenPixels& pixels,
                                 const ReadAlongside& reader);

// For a picture copied whole already: draws the overlay in, calls every row done and runs
// reader.read.
void ReadCopiedPicture(TBitmap& target, const ReadAlongside& reader);
