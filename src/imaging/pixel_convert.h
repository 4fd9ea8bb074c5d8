// Conversion of pixel runs between the bitmap's layouts. The 8-bit form takes the nearest
// halftone index of each colour, with no dithering.
#pragma once

#include "bitmap.h"

#include <cstddef>
#include <cstdint>

// Converts count pixels of layout `from` at src into layout `to` at dst.
void ConvertPixels(const std::uint8_t* src, TPixelFormat from, std::uint8_t* dst, TPixelFormat to,
                   std::size_t count);

// Writes count pixels of one colour in layout `to`.
void FillPixels(std::uint8_t* dst, TPixelFormat to, std::size_t count, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue);
