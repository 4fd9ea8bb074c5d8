#include "bitmap_helpers.h"
#include "imaging/bitmap.h"
#include "core/errors.h"
#include "core/stream.h"
#include "test_files.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::uint8_t> SaveToMemory(const TBitmap& b) {
    TMemoryStream s;
    b.SaveToStream(s);
    return s.Bytes();
}

void SetPixel24(TBitmap& b, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    std::uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = bl;
    p[1] = g;
    p[2] = r;
}

}  // namespace

TEST(BmpFile, OnePixel8BitIs1082Bytes) {
    TBitmap b = MakeBitmap(1, 1, TPixelFormat::Bits8);
    b.ScanLine(0)[0] = 42;
    auto f = SaveToMemory(b);
    ASSERT_EQ(f.size(), 1082u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(LE32(f, 2), 1082u);
    EXPECT_EQ(LE32(f, 10), 1078u);
    EXPECT_EQ(LE32(f, 14), 40u);
    EXPECT_EQ(LE32(f, 18), 1u);
    EXPECT_EQ(LE32(f, 22), 1u);
    EXPECT_EQ(LE16(f, 26), 1u);
    EXPECT_EQ(LE16(f, 28), 8u);
    EXPECT_EQ(LE32(f, 30), 0u);
    EXPECT_EQ(LE32(f, 34), 4u);
    EXPECT_EQ(LE32(f, 46), 256u);
    EXPECT_EQ(LE32(f, 50), 0u);
    EXPECT_EQ(0, std::memcmp(f.data() + 54, HalftoneColorTable().data(), 1024));
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 1078, f.end()), (std::vector<std::uint8_t>{42, 0, 0, 0}));
}

TEST(BmpFile, TwoByTwo24BitIs70BytesBottomRowFirst) {
    TBitmap b = MakeBitmap(2, 2, TPixelFormat::Bits24);
    SetPixel24(b, 0, 0, 1, 2, 3);
    SetPixel24(b, 1, 0, 4, 5, 6);
    SetPixel24(b, 0, 1, 7, 8, 9);
    SetPixel24(b, 1, 1, 10, 11, 12);
    auto f = SaveToMemory(b);
    ASSERT_EQ(f.size(), 70u);
    EXPECT_EQ(LE32(f, 2), 70u);
    EXPECT_EQ(LE32(f, 10), 54u);
    EXPECT_EQ(LE16(f, 28), 24u);
    EXPECT_EQ(LE32(f, 34), 16u);
    EXPECT_EQ(LE32(f, 46), 0u);
    const std::vector<std::uint8_t> pixels{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54, f.end()), pixels);
}

TEST(BmpFile, TrueColourAfterAn8BitFormCarriesThePalette) {
    TBitmap b = MakeBitmap(2, 2, TPixelFormat::Bits8);
    b.SetPixelFormat(TPixelFormat::Bits24);
    auto f = SaveToMemory(b);
    ASSERT_EQ(f.size(), 1094u);
    EXPECT_EQ(LE32(f, 10), 1078u);
    EXPECT_EQ(LE32(f, 46), 256u);
    EXPECT_EQ(0, std::memcmp(f.data() + 54, HalftoneColorTable().data(), 1024));
    // A later change of size keeps the palette too.
    b.SetWidth(5);
    EXPECT_EQ(SaveToMemory(b).size(), 1078u + 16u * 2u);
}

TEST(BmpFile, EmptyBitmapWritesAZeroByteFile) {
    TempDir dir;
    for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        TBitmap b = MakeBitmap(w, h, TPixelFormat::Bits24);
        EXPECT_TRUE(b.Empty());
        b.SaveToFile(dir.File("empty.bmp"));
        EXPECT_TRUE(ReadFileBytes(dir.File("empty.bmp")).empty());
    }
}

TEST(BmpFile, IndependentReaderSeesTheSamePixels) {
    TempDir dir;
    for (TPixelFormat format : {TPixelFormat::Bits8, TPixelFormat::Bits24}) {
        TBitmap b = MakeBitmap(7, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                if (format == TPixelFormat::Bits8)
                    b.ScanLine(y)[x] = std::uint8_t(x * 31 + y * 17);
                else
                    SetPixel24(b, x, y, std::uint8_t(x * 30), std::uint8_t(y * 50), std::uint8_t(x + y));
            }
        const std::string path = dir.File("read.bmp");
        b.SaveToFile(path);
        QImage image(QString::fromStdString(path), "BMP");
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), 7);
        ASSERT_EQ(image.height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                QRgb expected;
                if (format == TPixelFormat::Bits8) {
                    const PaletteEntry& e = HalftonePalette()[std::uint8_t(x * 31 + y * 17)];
                    expected = qRgb(e.red, e.green, e.blue);
                } else {
                    expected = qRgb(x * 30, y * 50, x + y);
                }
                EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
            }
    }
}

TEST(Bitmap, FreshBitmapGetsWhiteDeviceStorageOnceBothSidesAreSet) {
    TBitmap b;
    b.SetWidth(3);
    EXPECT_TRUE(b.Empty());
    b.SetHeight(2);
    ASSERT_FALSE(b.Empty());
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::Device);
    EXPECT_EQ(b.Stride(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; i += 4) EXPECT_EQ(b.ScanLine(y)[i], 255);
}

TEST(Bitmap, ResizeFillsWhiteAndKeepsTheClippedPicture) {
    TBitmap b = MakeBitmap(2, 2, TPixelFormat::Bits24);
    SetPixel24(b, 0, 0, 10, 20, 30);
    SetPixel24(b, 1, 1, 40, 50, 60);
    b.SetWidth(3);
    b.SetHeight(1);
    ASSERT_EQ(b.Stride(), 12u);
    const std::uint8_t* row = b.ScanLine(0);
    EXPECT_EQ((std::vector<std::uint8_t>(row, row + 12)),
              (std::vector<std::uint8_t>{30, 20, 10, 255, 255, 255, 255, 255, 255, 0, 0, 0}));
    b.SetHeight(2);
    EXPECT_EQ(b.ScanLine(1)[0], 255);  // the cut-off row does not come back
}

TEST(Bitmap, SameSizeAndFormatKeepTheStorage) {
    TBitmap b = MakeBitmap(4, 4, TPixelFormat::Bits8);
    const std::uint8_t* storage = b.Storage();
    b.SetWidth(4);
    b.SetHeight(4);
    b.SetPixelFormat(TPixelFormat::Bits8);
    EXPECT_EQ(b.Storage(), storage);
}

TEST(Bitmap, FormatChangesConvertThePicture) {
    TBitmap b = MakeBitmap(2, 1, TPixelFormat::Bits24);
    SetPixel24(b, 0, 0, 255, 0, 0);
    SetPixel24(b, 1, 0, 250, 250, 250);
    b.SetPixelFormat(TPixelFormat::Bits8);
    EXPECT_TRUE(b.HasPalette());
    ASSERT_NE(b.ColorTable(), nullptr);
    EXPECT_EQ(b.ScanLine(0)[0], NearestHalftoneIndex(255, 0, 0));
    EXPECT_EQ(b.ScanLine(0)[1], NearestHalftoneIndex(250, 250, 250));
    b.SetPixelFormat(TPixelFormat::Bits24);
    EXPECT_EQ(b.ColorTable(), nullptr);
    EXPECT_TRUE(b.HasPalette());
    const PaletteEntry& e = HalftonePalette()[NearestHalftoneIndex(250, 250, 250)];
    EXPECT_EQ(b.ScanLine(0)[3], e.blue);
    EXPECT_EQ(b.ScanLine(0)[5], e.red);
}

TEST(Bitmap, CopiesShareStorageUntilOneSideChanges) {
    TBitmap a = MakeBitmap(3, 3, TPixelFormat::Bits24);
    TBitmap copy = a;
    EXPECT_TRUE(copy.SharesStorageWith(a));
    a.ScanLine(0)[0] = 7;
    EXPECT_FALSE(copy.SharesStorageWith(a));
    EXPECT_EQ(copy.ScanLine(0)[0], 255);
    EXPECT_EQ(a.ScanLine(0)[0], 7);
}

TEST(Bitmap, NegativeSizesGiveAnEmptyBitmap) {
    TBitmap b = MakeBitmap(-5, 10, TPixelFormat::Bits24);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(SaveToMemory(b).empty());
}

TEST(Bitmap, AbsurdSizeRaisesAndLeavesTheBitmapAsItWas) {
    TBitmap b = MakeBitmap(4, 4, TPixelFormat::Bits24);
    const std::uint8_t* storage = b.Storage();
    try {
        b.SetHeight(2000000000);
        FAIL() << "no error";
    } catch (const OutOfResourcesError& e) {
        EXPECT_STREQ(e.what(), "Out of system resources");
    }
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(b.Storage(), storage);
}

TEST(BmpFile, FileErrorsCarryTheirTexts) {
    TempDir dir;
    TBitmap b = MakeBitmap(2, 2, TPixelFormat::Bits24);
    const std::string missing = dir.File("no-such-folder/shot0000.BMP");
    try {
        b.SaveToFile(missing);
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + missing + "\". No such file or directory");
    }
    try {
        b.SaveToFile("/dev/full");
        FAIL() << "no error";
    } catch (const StreamWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST(Bitmap, OverwritingASharedBitmapLeavesTheCopyAlone) {
    TBitmap a = MakeBitmap(3, 2, TPixelFormat::Bits24);
    a.ScanLine(0)[0] = 9;
    TBitmap copy = a;
    a.BeginOverwrite();
    EXPECT_FALSE(copy.SharesStorageWith(a));
    EXPECT_EQ(copy.ScanLine(0)[0], 9);
    EXPECT_EQ(a.StorageSize(), copy.StorageSize());
}

// A shot reshapes the bitmap in one step: the new size and form with zeroed storage (row
// padding included, as the BMP file needs), a copy left with the old picture, the same
// storage kept when nothing changes, and the 8-bit form's palette remembered.
TEST(Bitmap, OverwriteInANewShapeTakesOneFreshStorage) {
    struct Case {
        int width, height;
        TPixelFormat format;
        std::size_t storage;
    };
    const Case cases[] = {{3, 2, TPixelFormat::Bits24, 12 * 2}, {5, 3, TPixelFormat::Bits8, 8 * 3},
                          {2, 2, TPixelFormat::Device, 8 * 2}, {0, 4, TPixelFormat::Bits24, 0}};
    for (const Case& c : cases) {
        TBitmap b = MakeBitmap(4, 4, TPixelFormat::Bits24);
        b.ScanLine(0)[0] = 9;
        const TBitmap copy = b;
        b.BeginOverwrite(c.width, c.height, c.format);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.width ? c.height : 0);
        EXPECT_EQ(b.PixelFormat(), c.format);
        EXPECT_EQ(b.StorageSize(), c.storage);
        EXPECT_EQ(b.HasPalette(), c.format == TPixelFormat::Bits8);
        for (std::size_t i = 0; i < b.StorageSize(); ++i) ASSERT_EQ(b.Storage()[i], 0) << "byte " << i;
        EXPECT_EQ(copy.ScanLine(0)[0], 9);
        EXPECT_EQ(copy.Width(), 4);
    }
    TBitmap same = MakeBitmap(4, 4, TPixelFormat::Bits8);
    const std::uint8_t* storage = same.Storage();
    same.BeginOverwrite(4, 4, TPixelFormat::Bits8);
    EXPECT_EQ(same.Storage(), storage);
    EXPECT_THROW(same.BeginOverwrite(4, 2000000000, TPixelFormat::Bits24), OutOfResourcesError);
}

// Rows given back read as zeros, a whole 2 MB page at a time: rows lower down, and the rows
// of a bitmap too small for a large page (its memory is not the bitmap's alone), keep their
// pixels.
TEST(Bitmap, GivingBackTopRowsFreesOnlyWholeLargePagesOfThem) {
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    auto filled = [](int width, int height) {
        TBitmap b = MakeBitmap(width, height, TPixelFormat::Bits24);
        for (int y = 0; y < height; ++y) std::memset(b.ScanLine(y), 0x5A, std::size_t(width) * 3);
        return b;
    };
    auto rowIsZero = [](const TBitmap& b, int y) {
        const std::uint8_t* row = b.ScanLine(y);
        return std::all_of(row, row + std::size_t(b.Width()) * 3, [](std::uint8_t v) { return v == 0; });
    };
    auto rowIsKept = [](const TBitmap& b, int y) {
        const std::uint8_t* row = b.ScanLine(y);
        return std::all_of(row, row + std::size_t(b.Width()) * 3, [](std::uint8_t v) { return v == 0x5A; });
    };

    TBitmap small = filled(300, 200);  // 180 KB
    small.GiveBackTopRows(200);
    for (int y = 0; y < 200; ++y) ASSERT_TRUE(rowIsKept(small, y)) << y;

    // 2000 rows of 6000 bytes, bottom row first: 12 MB in six large pages.
    constexpr int kHeight = 2000, kGivenBack = 300;
    TBitmap large = filled(2000, kHeight);
    const TBitmap copy = large;  // shares the storage
    large.GiveBackTopRows(kGivenBack);
    const std::size_t stride = large.Stride();
    // The first large page boundary at or after the given-back rows' start in the storage.
    const std::size_t boundary = (stride * (kHeight - kGivenBack) + kLargePage - 1) / kLargePage * kLargePage;
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t start = stride * std::size_t(kHeight - 1 - y);  // the row's place in the storage
        if (start >= boundary) {
            EXPECT_TRUE(rowIsZero(copy, y)) << "row " << y;
        } else if (start + stride <= boundary) {
            EXPECT_TRUE(rowIsKept(copy, y)) << "row " << y;
        }
    }
    EXPECT_TRUE(rowIsZero(copy, 0));
    EXPECT_TRUE(rowIsKept(copy, kGivenBack));
}
