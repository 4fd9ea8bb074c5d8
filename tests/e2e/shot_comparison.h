// Checks of a decoded shot against the picture that was on the screen, one per kind of file:
// exact colours (24-bit BMP), the index of the nearest halftone colour (8-bit BMP and GIF),
// and closeness (JPEG). The picture is given by its colour at each screen pixel; the shot
// is of the whole screen, so the same coordinates apply to both.
#pragma once

#include "core/geometry.h"
#include "decoded_shot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace e2e {

// 0xRRGGBB of the picture at screen pixel (x, y).
using PictureColour = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

// The shot formats as the settings file names them, with their files' extensions.
struct FormatCase {
    const char* key;  // its flag in the settings file
    const char* extension;
};
inline constexpr FormatCase kBmp256{"BMP256", ".BMP"};
inline constexpr FormatCase kBmpTrue{"BMPTrue", ".BMP"};
inline constexpr FormatCase kGif{"GIF", ".GIF"};
inline constexpr FormatCase kJpg{"JPG", ".JPG"};

// Where the picture lies: noise in the rows above `noiseBottom`, smooth ramps below.
struct KnownArea {
    TRect area;
    std::int32_t noiseBottom;
};

// Every pixel of the area as the picture has it.
testing::AssertionResult HoldsPictureExactly(const DecodedShot& shot, const TRect& area, const PictureColour& picture);

// The halftone palette as the colour table, and every pixel of the area as the index of the
// picture's nearest colour.
testing::AssertionResult HoldsPictureAsHalftoneIndices(const DecodedShot& shot, const TRect& area,
                                                       const PictureColour& picture);

// A JPEG at quality 100: the ramps within a few levels, the noise's brightness within a
// fraction of a level on average.
testing::AssertionResult HoldsPictureClosely(const DecodedShot& shot, const KnownArea& known, const PictureColour& picture);

// The check that suits the shot's format: exact for BMP True, the halftone indices for BMP 256
// and GIF, close (and progressive) for JPEG.
testing::AssertionResult HoldsPictureAsItsFormatCan(const DecodedShot& shot, const FormatCase& format,
                                                    const KnownArea& known, const PictureColour& picture);

}  // namespace e2e
