/*
 * Computes a test picture's colours from coordinates alone, so a test can draw it and later
 * recompute what belongs at a point. KnownPictureAt picks the formula by row, and PutKnownPicture
 * hands that same function to the display for drawing. ShownPicture turns a colour function into
 * the display's pixel values, has the display translate them back into colours, and stores these
 * row by row for At to read.
 */
#include "known_picture.h"

#include "x11/x11_test_support.h"

#include <algorithm>
#include <unordered_map>

namespace e2e {

namespace {

// Unsigned arithmetic wraps on overflow, so the hash is well defined and repeatable for the same
// coordinates.
std::uint32_t Noise(std::int32_t x, std::int32_t y) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xFFFFFFu;
}

std::uint32_t Ramps(std::int32_t x, std::int32_t y) {
    // Width() - 1 makes the last column reach the full value: x = 48 gives 0, x = 1247 gives 255 *
    // 1199 / 1199 = 255.
    const std::uint32_t red = std::uint32_t(255 * (x - kPictureArea.left) / (kPictureArea.Width() - 1));
    const std::uint32_t green = std::uint32_t(255 * (y - kNoiseBottom) / (kPictureArea.bottom - kNoiseBottom - 1));
    const std::uint32_t blue = 255 - (red + green) / 2;
    return red << 16 | green << 8 | blue;
}

}  // namespace

std::uint32_t KnownPictureAt(std::int32_t x, std::int32_t y) { return y < kNoiseBottom ? Noise(x, y) : Ramps(x, y); }

void PutKnownPicture(TestDisplay& display) { display.PutPicture(kPictureArea, KnownPictureAt); }

ShownPicture::ShownPicture(TestDisplay& display, const TRect& area,
                           const std::function<std::uint32_t(int x, int y)>& rgb)
    : area_(area) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(area.Width()) * std::size_t(area.Height()));
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x) pixels.push_back(display.PixelOf(rgb(x, y)));
    // One question to the server for each distinct pixel.
    std::vector<std::uint32_t> distinct = pixels;
    std::sort(distinct.begin(), distinct.end());
    // unique drops only adjacent repeats, hence the sort before it.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::vector<std::uint32_t> colours = display.ShownColours(distinct);
    std::unordered_map<std::uint32_t, std::uint32_t> colourOf;
    colourOf.reserve(distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i) colourOf.emplace(distinct[i], colours[i]);
    shown_.reserve(pixels.size());
    for (std::uint32_t pixel : pixels) shown_.push_back(colourOf.at(pixel));
}

}  // namespace e2e
