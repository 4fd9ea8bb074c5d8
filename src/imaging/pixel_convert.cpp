#include "pixel_convert.h"

#include <cstring>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb ReadPixel(const std::uint8_t* src, TPixelFormat from, std::size_t i) {
    switch (from) {
    case TPixelFormat::Bits8: {
        const PaletteEntry& e = HalftonePalette()[src[i]];
        return {e.red, e.green, e.blue};
    }
    case TPixelFormat::Bits24:
        return {src[3 * i + 2], src[3 * i + 1], src[3 * i]};
    case TPixelFormat::Device:
        break;
    }
    return {src[4 * i + 2], src[4 * i + 1], src[4 * i]};
}

void WritePixel(std::uint8_t* dst, TPixelFormat to, std::size_t i, Rgb c) {
    switch (to) {
    case TPixelFormat::Bits8:
        dst[i] = NearestHalftoneIndex(c.r, c.g, c.b);
        return;
    case TPixelFormat::Bits24:
        dst[3 * i] = c.b;
        dst[3 * i + 1] = c.g;
        dst[3 * i + 2] = c.r;
        return;
    case TPixelFormat::Device:
        break;
    }
    dst[4 * i] = c.b;
    dst[4 * i + 1] = c.g;
    dst[4 * i + 2] = c.r;
    dst[4 * i + 3] = 0;
}

// The screen's B, G, R, X pixels to B, G, R bytes: the hot path of every true-colour shot.
void DeviceTo24(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        src += 4;
        dst += 3;
    }
}

// The screen's pixels to halftone indices: the hot path of every 256-colour shot. Screens
// are mostly runs of one colour, so the last answer is kept before asking the table.
void DeviceTo8(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    std::uint32_t lastColour = 0xFFFFFFFFu;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < count; ++i, src += 4) {
        std::uint32_t colour = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16);
        if (colour != lastColour) {
            lastColour = colour;
            lastIndex = NearestHalftoneIndex(src[2], src[1], src[0]);
        }
        dst[i] = lastIndex;
    }
}

}  // namespace

void ConvertPixels(const std::uint8_t* src, TPixelFormat from, std::uint8_t* dst, TPixelFormat to,
                   std::size_t count) {
    if (from == to) {
        std::memcpy(dst, src, count * (TBitmap::BitsPerPixel(to) / 8));
        return;
    }
    if (from == TPixelFormat::Device && to == TPixelFormat::Bits24) return DeviceTo24(src, dst, count);
    if (from == TPixelFormat::Device && to == TPixelFormat::Bits8) return DeviceTo8(src, dst, count);
    for (std::size_t i = 0; i < count; ++i) WritePixel(dst, to, i, ReadPixel(src, from, i));
}

void FillPixels(std::uint8_t* dst, TPixelFormat to, std::size_t count, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue) {
    if (count == 0) return;
    WritePixel(dst, to, 0, {red, green, blue});
    const std::size_t bytes = TBitmap::BitsPerPixel(to) / 8;
    for (std::size_t i = 1; i < count; ++i) std::memcpy(dst + i * bytes, dst, bytes);
}
