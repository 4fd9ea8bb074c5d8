// A realistic desktop picture for benchmarks: flat window areas, title bars, lines of
// text-like strokes and a photo-like region, as B, G, R, X pixels. Always the same picture
// for the same size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx;  // width * height * 4 bytes, rows top first
    std::size_t Stride() const { return std::size_t(width) * 4; }
};

ScreenPicture MakeScreenPicture(int width, int height);
