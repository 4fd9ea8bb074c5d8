#include "imaging/masked_pixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr MaskedPixelLayout kRgb565{16, 0xF800, 0x07E0, 0x001F, false};
constexpr MaskedPixelLayout kRgb555{16, 0x7C00, 0x03E0, 0x001F, false};
constexpr MaskedPixelLayout kRgb101010{32, 0x3FF00000, 0x000FFC00, 0x000003FF, false};
constexpr MaskedPixelLayout kBgr888Packed{24, 0x0000FF, 0x00FF00, 0xFF0000, false};
constexpr MaskedPixelLayout kXrgbBigEndian{32, 0xFF0000, 0x00FF00, 0x0000FF, true};
constexpr MaskedPixelLayout kRgb332{8, 0xE0, 0x1C, 0x03, false};

// A pixel value as the server stores it: its bytes in the layout's order.
std::vector<std::uint8_t> Bytes(const MaskedPixelLayout& layout, std::uint32_t value) {
    const std::size_t n = layout.bitsPerPixel / 8;
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t shift = 8 * (layout.mostSignificantByteFirst ? n - 1 - i : i);
        bytes[i] = std::uint8_t(value >> shift);
    }
    return bytes;
}

std::string Hex(std::uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%06X", v);
    return text;
}

std::uint32_t ReadOne(const MaskedPixelLayout& layout, std::uint32_t value) {
    const std::optional<MaskedPixelReader> reader = MaskedPixelReader::For(layout);
    if (!reader) return 0xDEADBEEF;
    const std::vector<std::uint8_t> in = Bytes(layout, value);
    std::uint8_t out[4] = {1, 1, 1, 1};
    reader->ToDevice(in.data(), out, 1);
    EXPECT_EQ(out[3], 0) << "the unused byte";
    return std::uint32_t(out[2]) << 16 | std::uint32_t(out[1]) << 8 | out[0];
}

struct PixelCase {
    const char* what;
    MaskedPixelLayout layout;
    std::uint32_t value;
    std::uint32_t rgb;  // what the pixel shows, 0xRRGGBB
};

// Full channels become 255 and empty ones 0; a narrower channel in between has its bits
// repeated (5 bits abcde: abcdeabc), a wider one keeps its top 8 bits.
const PixelCase kPixels[] = {
    {"565 red", kRgb565, 0xF800, 0xFF0000},
    {"565 green", kRgb565, 0x07E0, 0x00FF00},
    {"565 blue", kRgb565, 0x001F, 0x0000FF},
    {"565 white", kRgb565, 0xFFFF, 0xFFFFFF},
    {"565 middle", kRgb565, 0x8410, 0x848284},  // 10000 100000 10000
    {"565 odd levels", kRgb565, 0x38E7, 0x391C39},  // 00111 000111 00111
    {"565 lowest steps", kRgb565, 0x0821, 0x080408},
    {"555 top bit unused", kRgb555, 0x8000 | 0x7C00, 0xFF0000},
    {"555 middle", kRgb555, 0x4210, 0x848484},
    {"10-bit red", kRgb101010, 0x3FF00000, 0xFF0000},
    {"10-bit 8-bit colour stretched", kRgb101010, (0x80u << 2 | 0x80u >> 6) << 20 | (0x01u << 2) << 10 | (0xFEu << 2 | 0xFEu >> 6), 0x8001FE},
    {"10-bit top bits unused", kRgb101010, 0xC0000000u | 0x000003FF, 0x0000FF},
    {"10-bit low bits dropped", kRgb101010, 0x3u << 20 | 0x1FFu << 10 | 0x201u, 0x007F80},
    {"packed 24-bit, blue in the low byte's place", kBgr888Packed, 0x123456, 0x563412},
    {"32-bit, most significant byte first", kXrgbBigEndian, 0x00A1B2C3, 0xA1B2C3},
    {"3-3-2", kRgb332, 0xE3, 0xFF00FF},
};

TEST(MaskedPixels, EachLayoutReadsItsChannels) {
    for (const PixelCase& c : kPixels) EXPECT_EQ(Hex(ReadOne(c.layout, c.value)), Hex(c.rgb)) << c.what;
}

// An 8-bit colour that a 30-bit screen holds as its 10-bit stretch comes back unchanged, for
// every level.
TEST(MaskedPixels, TenBitChannelsGiveBackEveryEightBitLevel) {
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t ten = v << 2 | v >> 6;
        ASSERT_EQ(ReadOne(kRgb101010, ten << 20 | ten << 10 | ten), v << 16 | v << 8 | v) << v;
    }
}

TEST(MaskedPixels, RunsOfPixelsAreConvertedInOrder) {
    const std::uint8_t in[] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};  // red, green, blue, little-endian
    const std::optional<MaskedPixelReader> reader = MaskedPixelReader::For(kRgb565);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->BytesPerPixel(), 2u);
    std::uint8_t out[12];
    reader->ToDevice(in, out, 3);
    const std::uint8_t expected[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
}

TEST(MaskedPixels, LayoutsThatCannotBeReadAreRefused) {
    const struct {
        const char* what;
        MaskedPixelLayout layout;
    } refused[] = {
        {"4-bit pixels", {4, 0x8, 0x4, 0x3, false}},
        {"12-bit pixels", {12, 0xF00, 0x0F0, 0x00F, false}},
        {"no masks (colour indices)", {8, 0, 0, 0, false}},
        {"a mask of two runs", {16, 0xF801, 0x07E0, 0x001E, false}},
        {"overlapping masks", {16, 0xF800, 0x0FE0, 0x001F, false}},
        {"a mask outside the pixel", {16, 0x1F0000, 0x07E0, 0x001F, false}},
        {"a channel wider than 16 bits", {32, 0x3FFFF, 0xC0000, 0x300000, false}},
    };
    for (const auto& r : refused) EXPECT_FALSE(MaskedPixelReader::For(r.layout)) << r.what;
}

TEST(MaskedPixels, OnlyLittleEndianXrgbIsTheDeviceLayout) {
    EXPECT_TRUE(MaskedPixelLayout{}.IsDeviceLayout());
    for (const MaskedPixelLayout& other : {kRgb565, kRgb101010, kBgr888Packed, kXrgbBigEndian})
        EXPECT_FALSE(other.IsDeviceLayout());
}

}  // namespace
