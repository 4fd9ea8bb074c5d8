// Looking into JPEG files from outside the writer: the marker segments as they lie in the
// file, and the picture as libjpeg's own decompressor sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JpegSegment {
    std::uint8_t marker = 0;              // the byte after FF
    std::vector<std::uint8_t> payload;    // the bytes after the length field (empty for SOI/EOI)
};

// The markers in file order; entropy-coded data after each SOS is skipped. Stops at EOI or
// at the first byte that does not start a marker (reported as marker 0).
std::vector<JpegSegment> ReadJpegSegments(const std::vector<std::uint8_t>& file);

struct DecodedJpeg {
    bool ok = false;
    std::string error;          // the decompressor's message when !ok
    int width = 0;
    int height = 0;
    int components = 0;         // in the file
    bool progressive = false;
    std::vector<std::uint8_t> rgb;  // width * height * 3, rows top first, R, G, B
    // Red, green, blue of the pixel at (x, y), as 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const;
};

// Decodes with libjpeg's decompressor, output in RGB.
DecodedJpeg DecodeJpeg(const std::vector<std::uint8_t>& file);
