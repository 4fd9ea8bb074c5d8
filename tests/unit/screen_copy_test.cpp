#include "bitmap_helpers.h"
#include "fake_screen.h"
#include "imaging/screen_copy.h"
#include "core/errors.h"
#include "core/stream.h"
#include "full_after_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

std::uint32_t Pixel24(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint8_t NearestOf(std::uint32_t rgb) {
    return NearestHalftoneIndex(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

}  // namespace

TEST(ScreenCopy, TrueColourCopyIsExact) {
    FakeScreen screen(40, 30);
    TBitmap b = MakeBitmap(13, 9, TPixelFormat::Bits24);
    screen.CopyRect({5, 7, 18, 16}, b);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(Pixel24(b, x, y), screen.Pixel(5 + x, 7 + y)) << x << "," << y;
    EXPECT_EQ(b.ScanLine(0)[39], 0) << "row padding stays 0";
}

TEST(ScreenCopy, EightBitCopyTakesTheNearestIndex) {
    FakeScreen screen(40, 30);
    TBitmap b = MakeBitmap(40, 30, TPixelFormat::Bits8);
    screen.CopyRect({0, 0, 40, 30}, b);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(b.ScanLine(y)[x], NearestOf(screen.Pixel(x, y))) << x << "," << y;
}

TEST(ScreenCopy, PixelsOffTheScreenAreBlack) {
    FakeScreen screen(10, 10);
    for (TRect source : {TRect{-3, -2, 5, 6}, TRect{6, 7, 14, 15}, TRect{100, 100, 108, 108}}) {
        TBitmap b = MakeBitmap(8, 8, TPixelFormat::Bits24);
        screen.CopyRect(source, b);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = source.left + x, sy = source.top + y;
                const bool on = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
                ASSERT_EQ(Pixel24(b, x, y), on ? screen.Pixel(sx, sy) : 0u) << x << "," << y;
            }
    }
}

TEST(ScreenCopy, EmptyBitmapCopiesNothing) {
    FakeScreen screen(10, 10);
    TBitmap b = MakeBitmap(0, 5, TPixelFormat::Bits8);
    screen.CopyRect({0, 0, 0, 5}, b);
    EXPECT_TRUE(b.Empty());
}

TEST(MaskedDrawing, OpaquePixelsAreConvertedAndClipped) {
    // A 3 x 2 picture: red, (transparent), blue / green, white, black.
    const std::uint8_t pixels[] = {0, 0, 255, 0, 9, 9, 9, 0, 255, 0, 0, 0,
                                   0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    const std::uint8_t mask[] = {1, 0, 1, 1, 1, 1};
    const MaskedImage image{3, 2, pixels, mask};
    for (TPixelFormat format : {TPixelFormat::Bits24, TPixelFormat::Bits8}) {
        TBitmap b = MakeBitmap(2, 2, format);
        b.ScanLine(1)[0] = 1;  // a mark that the drawing must leave alone
        DrawMaskedImage(b, -1, -1, image);  // only the picture's second row, columns 1 and 2, land
        if (format == TPixelFormat::Bits24) {
            EXPECT_EQ(Pixel24(b, 0, 0), 0xFFFFFFu);
            EXPECT_EQ(Pixel24(b, 1, 0), 0x000000u);
        } else {
            EXPECT_EQ(b.ScanLine(0)[0], NearestOf(0xFFFFFF));
            EXPECT_EQ(b.ScanLine(0)[1], NearestOf(0x000000));
        }
        EXPECT_EQ(b.ScanLine(1)[0], 1) << "row below untouched";
        DrawMaskedImage(b, 1, 0, image);
        if (format == TPixelFormat::Bits24) {
            EXPECT_EQ(Pixel24(b, 1, 0), 0xFF0000u);
        }
        DrawMaskedImage(b, 5, 5, image);      // wholly outside: nothing
        DrawMaskedImage(b, -10, -10, image);  // wholly outside: nothing
    }
}

// Shots as large as a screen take the fast paths: rows on two threads, sixteen (24-bit) or
// eight (8-bit) pixels at a time with the rest one by one, and runs of one colour answered
// at once. Every pixel must still be what the plain rule gives, on a picture that mixes runs,
// noise, greys and near-greys (where the nearest-colour table falls back on its lists), with
// the screen's unused byte set, and with parts of the shot off the screen.
TEST(ScreenCopy, LargeCopiesMatchThePlainRuleAtEveryPixel) {
    FakeScreen screen(1021, 300);
    std::uint32_t seed = 12345;
    const auto random = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1021; ++x) {
            const std::uint32_t v = std::uint32_t(x + y) & 0xFF;
            if (x < 300 && x % 13 == 0) screen.SetPixel(x, y, random() >> 8);             // runs of 13
            else if (x >= 300 && x < 600) screen.SetPixel(x, y, random() >> 8);           // noise
            else if (x >= 600 && x < 800) screen.SetPixel(x, y, v << 16 | v << 8 | v);     // greys
            else if (x >= 800) screen.SetPixel(x, y, (v ^ 1) << 16 | v << 8 | (v ^ 2));  // near-greys
            else screen.SetPixel(x, y, screen.Pixel(x - 1, y));
        }
    for (TRect source : {TRect{0, 0, 1021, 300}, TRect{-5, 3, 1011, 303}, TRect{7, -2, 1020, 290}}) {
        TBitmap eight = MakeBitmap(source, TPixelFormat::Bits8);
        TBitmap full = MakeBitmap(source, TPixelFormat::Bits24);
        screen.CopyRect(source, eight);
        screen.CopyRect(source, full);
        for (int y = 0; y < eight.Height(); ++y)
            for (int x = 0; x < eight.Width(); ++x) {
                const int sx = source.left + x, sy = source.top + y;
                const std::uint32_t colour = sx >= 0 && sx < 1021 && sy >= 0 && sy < 300 ? screen.Pixel(sx, sy) : 0;
                const std::uint8_t nearest = ComputeNearestHalftoneIndex(
                    std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour));
                ASSERT_EQ(eight.ScanLine(y)[x], nearest) << x << "," << y << " of " << source.left << "," << source.top;
                ASSERT_EQ(Pixel24(full, x, y), colour) << x << "," << y << " of " << source.left << "," << source.top;
            }
    }
}

// The road of a shot written as it is copied: the rows are copied on two threads while the
// reader takes each row as soon as it counts as done, from the top (GIF) or from the bottom
// (BMP). Every row the reader sees must already be final (the pointer drawn in too, where it
// straddles two bands), the bitmap must end as the plain copy with the picture drawn over it,
// and a reader's error must wait for the copy to end.
TEST(ScreenCopyAlongside, ReaderSeesOnlyFinishedRowsWithTheOverlayDrawnIn) {
    const int width = 1021, height = 300;
    std::vector<std::uint8_t> screen(std::size_t(width) * height * 4);
    std::uint32_t seed = 99;
    for (std::uint8_t& byte : screen) byte = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    const ScreenPixels pixels{screen.data(), std::size_t(width) * 4, {0, 0, width, height}};
    const std::uint8_t overlayPixels[] = {0, 0, 255, 0, 255, 255, 255, 0};
    const std::uint8_t mask[] = {1, 1};
    // Bands of 16 rows at this width: rows 15 and 16 straddle two bands made from the top,
    // rows 283 and 284 two bands made from the bottom (the first one is rows 284 to 299).
    const PlacedImage overlays[] = {{{1, 2, overlayPixels, mask}, 40, 15}, {{1, 2, overlayPixels, mask}, 40, 283}};
    const TRect source{-3, 0, width - 3, height};

    for (const RowOrder order : {RowOrder::TopFirst, RowOrder::BottomFirst})
        for (const PlacedImage& overlay : overlays)
            for (TPixelFormat format : {TPixelFormat::Bits8, TPixelFormat::Bits24}) {
                TBitmap expected = MakeBitmap(source, format);
                CopyScreenToBitmap(expected, source, pixels);
                DrawMaskedImage(expected, overlay.x, overlay.y, overlay.image);
                const std::size_t rowBytes = std::size_t(width) * std::size_t(expected.BitsPerPixel() / 8);
                const std::string what = std::string(order == RowOrder::TopFirst ? "top first" : "bottom first") +
                                         ", overlay at " + std::to_string(overlay.y) + ", " +
                                         std::to_string(expected.BitsPerPixel()) + " bits";

                TBitmap target = MakeBitmap(source, format);
                RowProgress progress(order);
                std::vector<std::vector<std::uint8_t>> seen(height);
                const TBitmap* copy = nullptr;
                TBitmap shared;
                CopyScreenToBitmapAlongside(target, source, pixels, {overlay, &progress, [&] {
                    shared = target;  // as the GIF's copy is taken: it shares the rows being written
                    copy = &shared;
                    for (std::int32_t made = 0; made < height; ++made) {
                        progress.WaitFor(made + 1);
                        const std::int32_t y = order == RowOrder::TopFirst ? made : height - 1 - made;
                        seen[std::size_t(y)].assign(copy->ScanLine(y), copy->ScanLine(y) + rowBytes);
                    }
                }});
                for (std::int32_t y = 0; y < height; ++y) {
                    const std::vector<std::uint8_t> final(expected.ScanLine(y), expected.ScanLine(y) + rowBytes);
                    ASSERT_EQ(seen[std::size_t(y)], final) << "row " << y << ", " << what;
                    ASSERT_TRUE(std::equal(final.begin(), final.end(), target.ScanLine(y))) << "row " << y << ", " << what;
                }
            }

    TBitmap plain = MakeBitmap(source, TPixelFormat::Bits8);
    CopyScreenToBitmap(plain, source, pixels);
    TBitmap target = MakeBitmap(source, TPixelFormat::Bits8);
    RowProgress progress;
    EXPECT_THROW(CopyScreenToBitmapAlongside(target, source, pixels,
                                             {std::nullopt, &progress, [] { throw std::runtime_error("disk full"); }}),
                 std::runtime_error);
    EXPECT_TRUE(std::equal(plain.ScanLine(height - 1), plain.ScanLine(height - 1) + width, target.ScanLine(height - 1)))
        << "the copy had ended before the error left";
}

// A BMP file written while its rows are copied, in parts as they come from the bottom, holds
// every byte the file of the finished bitmap holds, whatever order the progress counts in; a
// write that fails stops it with the stream's error once the copy has ended.
TEST(ScreenCopyAlongside, BmpFileWrittenAsRowsAreMadeIsTheFinishedOne) {
    const int width = 1283, height = 517;  // rows of 3849 bytes in 24 bits: padded
    std::vector<std::uint8_t> screen(std::size_t(width) * height * 4);
    std::uint32_t seed = 7;
    for (std::uint8_t& byte : screen) byte = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    const ScreenPixels pixels{screen.data(), std::size_t(width) * 4, {0, 0, width, height}};
    const TRect source{0, -5, width, height - 5};  // the top rows off the screen: black
    const std::uint8_t overlayPixels[] = {255, 0, 0, 0};
    const std::uint8_t mask[] = {1};
    const PlacedImage overlay{{1, 1, overlayPixels, mask}, 7, height - 2};

    for (TPixelFormat format : {TPixelFormat::Bits8, TPixelFormat::Bits24})
        for (const RowOrder order : {RowOrder::BottomFirst, RowOrder::TopFirst}) {
            TBitmap finished = MakeBitmap(source, format);
            CopyScreenToBitmap(finished, source, pixels);
            DrawMaskedImage(finished, overlay.x, overlay.y, overlay.image);
            TMemoryStream expected;
            finished.SaveToStream(expected);

            TBitmap target = MakeBitmap(source, format);
            RowProgress progress(order);
            FullAfter written(std::size_t(-1));
            CopyScreenToBitmapAlongside(target, source, pixels,
                                        {overlay, &progress, [&] { target.SaveToStream(written, &progress); }});
            EXPECT_EQ(written.Written(), expected.Bytes()) << target.BitsPerPixel() << " bits";
        }

    TBitmap target = MakeBitmap(source, TPixelFormat::Bits24);
    TBitmap finished = MakeBitmap(source, TPixelFormat::Bits24);
    CopyScreenToBitmap(finished, source, pixels);
    RowProgress progress(RowOrder::BottomFirst);
    FullAfter full(100000);
    EXPECT_THROW(CopyScreenToBitmapAlongside(target, source, pixels,
                                             {std::nullopt, &progress, [&] { target.SaveToStream(full, &progress); }}),
                 StreamWriteError);
    EXPECT_TRUE(std::equal(finished.ScanLine(0), finished.ScanLine(0) + 3 * width, target.ScanLine(0)))
        << "the copy had ended before the error left";
}
