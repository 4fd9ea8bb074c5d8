// A small picture of a large bitmap, for the main window's preview: each pixel of the small
// picture is the average of the area of the bitmap it covers. The bitmap is read in place a
// row at a time, so a shot of a huge screen needs no full-size copy to be previewed.
#pragma once

#include "bitmap.h"

#include <cstddef>
#include <cstdint>

// Who shrinks: both processors, when someone waits for the picture, or the calling thread
// alone, which leaves the other processor to the rest of the desktop.
enum class ShrinkThreads { Both, CallerOnly };

// Fills a width x height picture at target (rows top first, `targetStride` pixels apart) with
// the whole of `source` shrunk to that size, as 0xFFRRGGBB pixels (the layout of Qt's RGB32
// images). Only shrinks: width and height must be in 1..source's width and height.
void ShrinkPicture(const TBitmap& source, std::int32_t width, std::int32_t height, std::uint32_t* target,
                   std::size_t targetStride, ShrinkThreads threads = ShrinkThreads::Both);
