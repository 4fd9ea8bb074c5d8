// The preview's shrinking: each small pixel is the rounded average of the area it covers,
// checked against a sum over the overlap of every source pixel with every small one.
#include "bitmap_helpers.h"
#include "imaging/picture_shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Blue, green, red of a pixel of any of the bitmap's forms, top row first.
std::uint32_t RgbAt(const TBitmap& b, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = b.ScanLine(y);
    if (b.PixelFormat() == TPixelFormat::Bits8) {
        const RGBQuad& q = (*b.ColorTable())[row[x]];
        return std::uint32_t(q.red) << 16 | std::uint32_t(q.green) << 8 | q.blue;
    }
    const std::uint8_t* p = row + std::size_t(x) * std::size_t(b.BitsPerPixel() / 8);
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// In units of 1 / (W w) of a pixel across and 1 / (H h) down, source pixel (x, y) spans
// [x w, x w + w) x [y h, y h + h) and small pixel (i, j) spans [i W, i W + W) x [j H, j H + H).
std::uint32_t ExpectedPixel(const TBitmap& b, std::int32_t w, std::int32_t h, std::int32_t i, std::int32_t j) {
    const std::int64_t W = b.Width(), H = b.Height();
    auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    std::uint64_t sums[3] = {};
    for (std::int64_t y = j * H / h; y < std::min(H, (j + 1) * H / h + 1); ++y)
        for (std::int64_t x = i * W / w; x < std::min(W, (i + 1) * W / w + 1); ++x) {
            const std::uint64_t weight = std::uint64_t(overlap(x * w, x * w + w, i * W, i * W + W) *
                                                       overlap(y * h, y * h + h, j * H, j * H + H));
            const std::uint32_t rgb = RgbAt(b, std::int32_t(x), std::int32_t(y));
            for (int c = 0; c < 3; ++c) sums[c] += weight * Channel(rgb, 8 * c);
        }
    const std::uint64_t area = std::uint64_t(W * H);
    std::uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) pixel |= std::uint32_t((sums[c] + area / 2) / area) << (8 * c);
    return pixel;
}

TBitmap NoiseBitmap(std::int32_t w, std::int32_t h, TPixelFormat format, unsigned seed) {
    TBitmap b = MakeBitmap(w, h, format);
    std::mt19937 random(seed);
    const std::size_t bytes = std::size_t(w) * std::size_t(b.BitsPerPixel() / 8);
    for (std::int32_t y = 0; y < h; ++y)
        std::generate_n(b.ScanLine(y), bytes, [&] { return std::uint8_t(random()); });
    return b;
}

struct ShrinkCase {
    std::int32_t sourceWidth, sourceHeight, width, height;
    TPixelFormat format;
};

class PictureShrink : public testing::TestWithParam<ShrinkCase> {};

TEST_P(PictureShrink, EachPixelIsTheRoundedAverageOfTheAreaItCovers) {
    const ShrinkCase& c = GetParam();
    const TBitmap source = NoiseBitmap(c.sourceWidth, c.sourceHeight, c.format, 7);
    const std::size_t stride = std::size_t(c.width) + 3;  // rows apart by more than their width
    std::vector<std::uint32_t> small(stride * std::size_t(c.height), 0x12345678u);
    ShrinkPicture(source, c.width, c.height, small.data(), stride);
    for (std::int32_t j = 0; j < c.height; ++j) {
        for (std::int32_t i = 0; i < c.width; ++i)
            ASSERT_EQ(small[std::size_t(j) * stride + std::size_t(i)], ExpectedPixel(source, c.width, c.height, i, j))
                << "at " << i << "," << j;
        for (std::size_t gap = std::size_t(c.width); gap < stride; ++gap)
            ASSERT_EQ(small[std::size_t(j) * stride + gap], 0x12345678u) << "past the end of row " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureShrink,
    testing::Values(ShrinkCase{40, 30, 40, 30, TPixelFormat::Bits24},    // the same size: pixel for pixel
                    ShrinkCase{40, 30, 20, 15, TPixelFormat::Bits24},    // whole 2 x 2 blocks
                    ShrinkCase{37, 23, 10, 7, TPixelFormat::Bits24},     // pixels split between two
                    ShrinkCase{37, 23, 36, 1, TPixelFormat::Bits24},     // a single row; nearly whole columns
                    ShrinkCase{53, 41, 17, 13, TPixelFormat::Bits8},     // through the colour table
                    ShrinkCase{53, 41, 17, 13, TPixelFormat::Device},    // the screen's B, G, R, X
                    ShrinkCase{1283, 811, 267, 200, TPixelFormat::Bits24}  // large: rows shared by two threads
                    ));

}  // namespace
