// Screen pixels in a layout other than B, G, R, X: 16-bit (5-6-5, 5-5-5), 30-bit (10 bits a
// channel) or packed 24-bit screens, in either byte order. Each channel is found through its
// mask and made 8 bits wide, so the rest of the program sees only B, G, R, X pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// How a screen stores one pixel: its size and where each colour lies inside it.
struct MaskedPixelLayout {
    std::uint8_t bitsPerPixel = 32;
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
    bool mostSignificantByteFirst = false;

    // Four bytes a pixel, least significant first, with the colours in the lowest three
    // bytes: the layout the copy into a bitmap reads directly.
    bool IsDeviceLayout() const;
};

// Reads pixels of one layout into B, G, R, X bytes.
class MaskedPixelReader {
public:
    // Nothing when the layout cannot be read: a pixel size other than 8, 16, 24 or 32 bits,
    // or a mask that is empty, not one run of bits, wider than 16 bits, outside the pixel or
    // overlapping another.
    static std::optional<MaskedPixelReader> For(const MaskedPixelLayout& layout);

    std::size_t BytesPerPixel() const { return bytesPerPixel_; }

    // Converts `count` pixels from `source` into 4 bytes each at `target`.
    void ToDevice(const std::uint8_t* source, std::uint8_t* target, std::size_t count) const;

private:
    struct Channel {
        unsigned shift = 0;
        std::uint32_t mask = 0;         // after the shift
        std::vector<std::uint8_t> to8;  // the 8-bit value of each channel value
    };

    MaskedPixelReader() = default;
    std::uint32_t Read(const std::uint8_t* pixel) const;

    std::size_t bytesPerPixel_ = 4;
    bool mostSignificantByteFirst_ = false;
    std::array<Channel, 3> channels_;  // red, green, blue
};
