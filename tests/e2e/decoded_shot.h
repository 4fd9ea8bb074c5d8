// A shot file read back by a decoder that owes nothing to our writers: Qt's image reader
// for BMP, giflib for GIF, libjpeg's decompressor for JPEG. The e2e tests compare what comes
// out with what was on the screen.
#pragma once

#include "imaging/halftone_palette.h"

#include <cstdint>
#include <string>
#include <vector>

struct DecodedShot {
    std::string error;  // why the file did not decode; empty when it did
    int width = 0;
    int height = 0;
    bool progressive = false;             // JPEG only
    std::vector<std::uint32_t> rgb;       // 0xRRGGBB per pixel, rows top first
    std::vector<std::uint8_t> indices;    // 8-bit files: the colour index per pixel
    std::vector<PaletteEntry> palette;    // 8-bit files: the colour table as stored

    bool Indexed() const { return !indices.empty(); }
    std::uint32_t Rgb(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t Index(int x, int y) const {
        return indices[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// Chooses the decoder by the file's extension (.BMP, .GIF, .JPG).
DecodedShot DecodeShotFile(const std::string& path);
