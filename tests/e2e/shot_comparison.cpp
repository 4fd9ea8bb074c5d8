#include "shot_comparison.h"

#include "imaging/halftone_palette.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace e2e {

namespace {

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

int ChannelDifference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

double Luma(std::uint32_t rgb) {
    return 0.299 * double(rgb >> 16 & 0xFF) + 0.587 * double(rgb >> 8 & 0xFF) + 0.114 * double(rgb & 0xFF);
}

double LumaDifference(std::uint32_t a, std::uint32_t b) { return std::abs(Luma(a) - Luma(b)); }

}  // namespace

testing::AssertionResult HoldsPictureExactly(const DecodedShot& shot, const TRect& area, const PictureColour& picture) {
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x)
            if (shot.Rgb(x, y) != picture(x, y))
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                   << Hex(shot.Rgb(x, y)) << " instead of " << Hex(picture(x, y));
    return testing::AssertionSuccess();
}

testing::AssertionResult HoldsPictureAsHalftoneIndices(const DecodedShot& shot, const TRect& area,
                                                       const PictureColour& picture) {
    const Palette256& halftone = HalftonePalette();
    if (!std::equal(shot.palette.begin(), shot.palette.end(), halftone.begin(), halftone.end()))
        return testing::AssertionFailure() << "the colour table is not the halftone palette";
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::uint32_t c = picture(x, y);
            const std::uint8_t nearest = NearestHalftoneIndex(std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
            if (shot.Index(x, y) != nearest)
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): index "
                                                   << int(shot.Index(x, y)) << " instead of " << int(nearest);
        }
    return testing::AssertionSuccess();
}

// Next to the ramps' edges the decoder's smoothing of the halved chroma reaches across into
// the neighbours, so a margin is left out there. In the noise the halved chroma cannot follow
// the colours, but the brightness, kept at full resolution, stays close on average (a picture
// moved by one pixel is off by dozens).
testing::AssertionResult HoldsPictureClosely(const DecodedShot& shot, const KnownArea& known, const PictureColour& picture) {
    constexpr int kRampTolerance = 4;
    constexpr int kRampMargin = 2;
    constexpr double kNoiseMeanTolerance = 2;
    const TRect& area = known.area;
    const TRect rampInside{area.left + kRampMargin, known.noiseBottom + kRampMargin, area.right - kRampMargin,
                           area.bottom - kRampMargin};
    double noiseDifference = 0;
    std::int64_t noisePixels = 0;
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const std::uint32_t want = picture(x, y);
            const int difference = ChannelDifference(shot.Rgb(x, y), want);
            const bool inRamps = x >= rampInside.left && x < rampInside.right && y >= rampInside.top &&
                                 y < rampInside.bottom;
            if (y < known.noiseBottom) {
                noiseDifference += LumaDifference(shot.Rgb(x, y), want);
                ++noisePixels;
            } else if (inRamps && difference > kRampTolerance) {
                return testing::AssertionFailure() << "ramp pixel (" << x << ", " << y << ") is " << Hex(shot.Rgb(x, y))
                                                   << " instead of " << Hex(want);
            }
        }
    const double mean = noisePixels ? noiseDifference / double(noisePixels) : 0;
    if (mean > kNoiseMeanTolerance) return testing::AssertionFailure() << "noise brightness off by " << mean << " on average";
    return testing::AssertionSuccess();
}

testing::AssertionResult HoldsPictureAsItsFormatCan(const DecodedShot& shot, const FormatCase& format,
                                                    const KnownArea& known, const PictureColour& picture) {
    const auto is = [&](const FormatCase& other) { return std::strcmp(format.key, other.key) == 0; };
    if (is(kBmpTrue)) return HoldsPictureExactly(shot, known.area, picture);
    if (is(kJpg)) {
        if (!shot.progressive) return testing::AssertionFailure() << "the JPEG is not progressive";
        return HoldsPictureClosely(shot, known, picture);
    }
    if (!shot.Indexed()) return testing::AssertionFailure() << "the " << format.key << " file has no colour indices";
    return HoldsPictureAsHalftoneIndices(shot, known.area, picture);
}

}  // namespace e2e
