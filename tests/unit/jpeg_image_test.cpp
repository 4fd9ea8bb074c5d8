#include "imaging/bitmap.h"
#include "core/errors.h"
#include "imaging/jpeg_compress.h"
#include "imaging/jpeg_image.h"
#include "core/stream.h"
#include "jpeg_file_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

using ColourAt = std::function<std::uint32_t(int x, int y)>;  // 0xRRGGBB

TBitmap Bitmap24(int width, int height, const ColourAt& colour) {
    TBitmap b;
    b.SetWidth(width);
    b.SetHeight(height);
    b.SetPixelFormat(TPixelFormat::Bits24);
    for (int y = 0; y < height && !b.Empty(); ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            row[3 * x] = std::uint8_t(c);
            row[3 * x + 1] = std::uint8_t(c >> 8);
            row[3 * x + 2] = std::uint8_t(c >> 16);
        }
    }
    return b;
}

// Flat window areas, a title bar, dark text-like strokes and a smooth photo-like corner.
std::uint32_t DesktopLike(int x, int y) {
    if (y < 12) return 0x2050A0;
    if (x > 90 && y > 40) {
        const int r = 128 + int(100 * std::sin(x * 0.07)), g = 128 + int(90 * std::cos(y * 0.05));
        return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t((x + y) & 0xFF);
    }
    if (y % 10 >= 3 && y % 10 <= 6 && (x / 3) % 4 != 0) return 0x202020;
    return 0xF0F0F0;
}

// Red, green, blue and white quarters: a swapped byte order or flipped rows show at once.
std::uint32_t Quarters(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!bottom) return right ? 0x00FF00 : 0xFF0000;
    return right ? 0xFFFFFF : 0x0000FF;
}

// What the shot pipeline does for a JPEG shot.
void PrepareAsPipeline(TJPEGImage& jpeg, const TBitmap& shot, int quality) {
    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
    jpeg.SetQuality(std::uint8_t(quality));
    jpeg.SetProgressive(true);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
    jpeg.Assign(shot);
}

std::vector<std::uint8_t> Encode(const TBitmap& shot, int quality = 75) {
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, shot, quality);
    jpeg.Compress();
    TMemoryStream out;
    jpeg.SaveToStream(out);
    return out.Bytes();
}

// Binary PPM (red, green, blue), the input format of cjpeg.
void WritePpm(const TBitmap& b, const std::string& path) {
    std::ofstream ppm(path, std::ios::binary);
    ppm << "P6\n" << b.Width() << " " << b.Height() << "\n255\n";
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t* p = b.ScanLine(y) + 3 * x;
            const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
            ppm.write(rgb, 3);
        }
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

std::vector<std::uint8_t> Filled(std::uint8_t value) { return std::vector<std::uint8_t>(64, value); }

// The JPEG standard's example tables (Annex K), row by row.
const std::vector<std::uint8_t> kStandardLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const std::vector<std::uint8_t> kStandardChrominance = [] {
    std::vector<std::uint8_t> t(64, 99);
    const std::uint8_t top[4][4] = {{17, 18, 24, 47}, {18, 21, 26, 66}, {24, 26, 56, 99}, {47, 66, 99, 99}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[std::size_t(r * 8 + c)] = top[r][c];
    return t;
}();

// Position in the row-by-row table of the k-th value stored in the file.
constexpr std::array<int, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The quantisation table `id` as the file holds it, put back in row-by-row order.
std::vector<std::uint8_t> QuantisationTable(const std::vector<JpegSegment>& segments, int id) {
    for (const JpegSegment& s : segments)
        if (s.marker == 0xDB && s.payload.size() == 65 && s.payload[0] == id) {
            std::vector<std::uint8_t> table(64);
            for (std::size_t k = 0; k < 64; ++k) table[std::size_t(kZigzag[k])] = s.payload[1 + k];
            return table;
        }
    return {};
}

// Tc << 4 | Th of every table in a DHT payload.
std::vector<std::uint8_t> HuffmanTablesIn(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> tables;
    std::size_t at = 0;
    while (at + 17 <= payload.size()) {
        tables.push_back(payload[at]);
        std::size_t count = 0;
        for (std::size_t i = 1; i <= 16; ++i) count += payload[at + i];
        at += 17 + count;
    }
    return tables;
}

struct Scan {
    std::vector<std::uint8_t> components;  // 1 = Y, 2 = Cb, 3 = Cr
    int ss, se, ah, al;
    std::vector<std::uint8_t> tablesBefore;  // 0x00/0x01 DC table 0/1, 0x10/0x11 AC table 0/1
};

const std::vector<Scan> kProgression = {
    {{1, 2, 3}, 0, 0, 0, 1, {0x00, 0x01}}, {{1}, 1, 5, 0, 2, {0x10}},  {{3}, 1, 63, 0, 1, {0x11}},
    {{2}, 1, 63, 0, 1, {0x11}},            {{1}, 6, 63, 0, 2, {0x10}}, {{1}, 1, 63, 2, 1, {0x10}},
    {{1, 2, 3}, 0, 0, 1, 0, {}},           {{3}, 1, 63, 1, 0, {0x11}}, {{2}, 1, 63, 1, 0, {0x11}},
    {{1}, 1, 63, 1, 0, {0x10}},
};

void ExpectProgressiveLayout(const std::vector<std::uint8_t>& file, int width, int height) {
    const std::vector<std::uint8_t> start = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                                             0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    ASSERT_GE(file.size(), start.size() + 2);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 20), start);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);

    const std::vector<JpegSegment> segments = ReadJpegSegments(file);
    // SOI, APP0, two DQT, SOF2; then DHTs and an SOS per scan; EOI. Nothing else (no DRI,
    // APP14 or COM).
    ASSERT_GE(segments.size(), 5u);
    EXPECT_EQ(segments[0].marker, 0xD8);
    EXPECT_EQ(segments[1].marker, 0xE0);
    EXPECT_EQ(segments[2].marker, 0xDB);
    EXPECT_EQ(segments[3].marker, 0xDB);
    EXPECT_EQ(segments[2].payload.size(), 65u);
    EXPECT_EQ(segments[3].payload.size(), 65u);
    ASSERT_EQ(segments[4].marker, 0xC2);
    const std::vector<std::uint8_t> frame = {8,    std::uint8_t(height >> 8), std::uint8_t(height),
                                             std::uint8_t(width >> 8), std::uint8_t(width), 3,
                                             1,    0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(segments[4].payload, frame);

    std::size_t scan = 0;
    std::vector<std::uint8_t> tables;
    for (std::size_t i = 5; i < segments.size(); ++i) {
        const JpegSegment& s = segments[i];
        if (s.marker == 0xD9) {
            EXPECT_EQ(i, segments.size() - 1);
            break;
        }
        if (s.marker == 0xC4) {
            for (std::uint8_t t : HuffmanTablesIn(s.payload)) tables.push_back(t);
            continue;
        }
        ASSERT_EQ(s.marker, 0xDA) << "unexpected marker at segment " << i;
        ASSERT_LT(scan, kProgression.size());
        const Scan& want = kProgression[scan];
        const std::size_t n = s.payload[0];
        std::vector<std::uint8_t> components;
        for (std::size_t c = 0; c < n; ++c) components.push_back(s.payload[1 + 2 * c]);
        EXPECT_EQ(components, want.components) << "scan " << scan + 1;
        EXPECT_EQ(s.payload[1 + 2 * n], want.ss) << "scan " << scan + 1;
        EXPECT_EQ(s.payload[2 + 2 * n], want.se) << "scan " << scan + 1;
        EXPECT_EQ(s.payload[3 + 2 * n] >> 4, want.ah) << "scan " << scan + 1;
        EXPECT_EQ(s.payload[3 + 2 * n] & 15, want.al) << "scan " << scan + 1;
        EXPECT_EQ(tables, want.tablesBefore) << "scan " << scan + 1;
        tables.clear();
        ++scan;
    }
    EXPECT_EQ(scan, 10u);
    EXPECT_EQ(segments.back().marker, 0xD9);
}

}  // namespace

TEST(JpegImage, FileIsProgressiveJfifWithTheTenScansInOrder) {
    for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{300, 200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto file = Encode(Bitmap24(w, h, DesktopLike), 75);
        ExpectProgressiveLayout(file, w, h);
        const DecodedJpeg decoded = DecodeJpeg(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width, w);
        EXPECT_EQ(decoded.height, h);
        EXPECT_EQ(decoded.components, 3);
        EXPECT_TRUE(decoded.progressive);
    }
}

TEST(JpegImage, QualityScalesTheStandardTables) {
    struct Case {
        int quality;
        std::vector<std::uint8_t> luminance, chrominance;
    };
    const Case cases[] = {
        {100, Filled(1), Filled(1)},
        {50, kStandardLuminance, kStandardChrominance},
        {1, Filled(255), Filled(255)},
    };
    const TBitmap shot = Bitmap24(40, 30, DesktopLike);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const auto segments = ReadJpegSegments(Encode(shot, c.quality));
        EXPECT_EQ(QuantisationTable(segments, 0), c.luminance);
        EXPECT_EQ(QuantisationTable(segments, 1), c.chrominance);
    }
}

TEST(JpegImage, ColoursAndRowOrderSurviveDecoding) {
    const int w = 64, h = 48;
    const TBitmap truecolour = Bitmap24(w, h, [&](int x, int y) { return Quarters(x, y, w, h); });
    // The same picture in the 8-bit halftone form: red 249, green 250, blue 252, white 255.
    TBitmap indexed;
    indexed.SetWidth(w);
    indexed.SetHeight(h);
    indexed.SetPixelFormat(TPixelFormat::Bits8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = Quarters(x, y, w, h);
            indexed.ScanLine(y)[x] = c == 0xFF0000 ? 249 : c == 0x00FF00 ? 250 : c == 0x0000FF ? 252 : 255;
        }

    for (const TBitmap* shot : {&truecolour, static_cast<const TBitmap*>(&indexed)}) {
        SCOPED_TRACE(shot->BitsPerPixel());
        TJPEGImage jpeg;
        PrepareAsPipeline(jpeg, *shot, 90);
        TMemoryStream out;
        jpeg.SaveToStream(out);
        const DecodedJpeg decoded = DecodeJpeg(out.Bytes());
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_PRED3(Near, decoded.Pixel(w / 4, h / 4), 0xFF0000u, 8);
        EXPECT_PRED3(Near, decoded.Pixel(3 * w / 4, h / 4), 0x00FF00u, 8);
        EXPECT_PRED3(Near, decoded.Pixel(w / 4, 3 * h / 4), 0x0000FFu, 8);
        EXPECT_PRED3(Near, decoded.Pixel(3 * w / 4, 3 * h / 4), 0xFFFFFFu, 8);
        // The writer converts a private copy; the bitmap it holds stays as handed over.
        EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), shot->PixelFormat());
        EXPECT_TRUE(jpeg.Bitmap()->SharesStorageWith(*shot));
    }
}

TEST(JpegImage, DesktopPictureDecodesCloseToTheSource) {
    const int w = 157, h = 93;  // rows with padding, blocks cut at the edges
    const auto decoded = DecodeJpeg(Encode(Bitmap24(w, h, DesktopLike), 90));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    double totalError = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t got = decoded.Pixel(x, y), want = DesktopLike(x, y);
            for (int shift : {16, 8, 0}) totalError += std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF));
        }
    EXPECT_LT(totalError / (w * h * 3), 4.0);
}

TEST(JpegImage, GreyOnlyWritesOneGreyComponent) {
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, Bitmap24(32, 32, [](int x, int y) { return Quarters(x, y, 32, 32); }), 90);
    jpeg.SetGreyOnly(true);
    TMemoryStream out;
    jpeg.SaveToStream(out);
    const DecodedJpeg decoded = DecodeJpeg(out.Bytes());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.components, 1);
    EXPECT_TRUE(decoded.progressive);
    EXPECT_PRED3(Near, decoded.Pixel(24, 24), 0xFFFFFFu, 8);
    EXPECT_PRED3(Near, decoded.Pixel(8, 8), 0x4C4C4Cu, 8);  // red weighs 0.299 in grey
}

TEST(JpegImage, SamePictureGivesSameBytes) {
    TempDir dir;
    const TBitmap shot = Bitmap24(120, 80, DesktopLike);
    const auto first = Encode(shot, 85);
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, shot, 85);
    jpeg.SaveToFile(dir.File("shot0000.JPG"));
    EXPECT_EQ(ReadFileBytes(dir.File("shot0000.JPG")), first);
    jpeg.Compress();
    EXPECT_EQ(*jpeg.EncodedData(), first);
}

TEST(JpegImage, EmptyPictureGivesEmptyFile) {
    TempDir dir;
    const std::string path = dir.File("shot0000.JPG");
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
        std::ofstream(path) << "old content";
        TJPEGImage jpeg;
        PrepareAsPipeline(jpeg, Bitmap24(w, h, DesktopLike), 75);
        jpeg.SaveToFile(path);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << w << "x" << h;
    }
}

TEST(JpegImage, LibraryErrorRaisesJpegErrorAndCreatesNoFile) {
    TempDir dir;
    const std::string path = dir.File("shot0000.JPG");
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, Bitmap24(70000, 1, [](int, int) { return 0x808080u; }), 75);
    try {
        jpeg.SaveToFile(path);
        FAIL() << "no error";
    } catch (const JPEGError& e) {
        EXPECT_EQ(e.MessageCode(), 41);  // JERR_IMAGE_TOO_BIG
        EXPECT_STREQ(e.what(), "JPEG error #41");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(jpeg.EncodedData(), nullptr);  // no half-made file left to save later
}

TEST(JpegImage, FileErrorsAreRaised) {
    TempDir dir;
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, Bitmap24(16, 16, DesktopLike), 75);
    const std::string missing = dir.File("gone") + "/shot0000.JPG";
    try {
        jpeg.SaveToFile(missing);
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + missing + "\". No such file or directory");
    }
    // A full disk: the short write is an error, not a shorter file reported as saved.
    EXPECT_THROW(
        {
            try {
                jpeg.SaveToFile("/dev/full");
            } catch (const StreamWriteError& e) {
                EXPECT_STREQ(e.what(), "Stream write error");
                throw;
            }
        },
        StreamWriteError);
}

TEST(JpegImage, AssignSharesTheBitmapAndDropsEncodedData) {
    const TBitmap shot = Bitmap24(8, 8, DesktopLike);
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, shot, 60);
    jpeg.Compress();
    ASSERT_NE(jpeg.EncodedData(), nullptr);
    jpeg.Assign(shot);
    EXPECT_EQ(jpeg.EncodedData(), nullptr);
    EXPECT_TRUE(jpeg.Bitmap()->SharesStorageWith(shot));
    EXPECT_EQ(jpeg.Quality(), 60);
    EXPECT_TRUE(jpeg.Progressive());
}

TEST(JpegImage, ChangingADisplaySettingDropsTheHeldBitmap) {
    EXPECT_EQ(TJPEGImage(8).DisplayFormat(), TJPEGPixelFormat::jf8Bit);
    EXPECT_EQ(TJPEGImage(24).DisplayFormat(), TJPEGPixelFormat::jf24Bit);

    const TBitmap shot = Bitmap24(4, 4, DesktopLike);
    TJPEGImage jpeg(24);
    int changes = 0;
    jpeg.OnChange = [&] { ++changes; };
    jpeg.Assign(shot);

    // Equal values change nothing.
    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
    EXPECT_NE(jpeg.Bitmap(), nullptr);
    EXPECT_EQ(changes, 0);

    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf8Bit);
    EXPECT_EQ(jpeg.Bitmap(), nullptr);
    EXPECT_EQ(changes, 1);

    jpeg.Assign(shot);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestSpeed);
    EXPECT_EQ(jpeg.Bitmap(), nullptr);
    EXPECT_EQ(changes, 2);

    // With no bitmap held, a compression gives an empty file.
    jpeg.Compress();
    EXPECT_TRUE(jpeg.EncodedData()->empty());
}

// Colours from a hash of the place, as a photo's noise: a file of megabytes.
std::uint32_t Noise(int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return (h ^ h >> 12) & 0xFFFFFF;
}

bool AllZero(const std::uint8_t* bytes, std::size_t count) {
    return std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
}

// Straight into a stream, in pieces, the file has the bytes the in-memory file has, also
// when the rows go back to the system as the library takes them: a row given back before the
// library read it would change the bytes. Given back, the picture is gone from the shot that
// shared its storage.
TEST(JpegImage, CompressedIntoAStreamTheFileIsTheSame) {
    constexpr int kWidth = 1500, kHeight = 1000;  // 4.5 MB of rows: whole large pages
    const std::vector<std::uint8_t> expected = Encode(Bitmap24(kWidth, kHeight, Noise), 100);
    ASSERT_GT(expected.size(), std::size_t(1) << 20) << "the file should take several pieces";
    for (bool giveBack : {false, true}) {
        SCOPED_TRACE(giveBack ? "rows given back" : "rows kept");
        const TBitmap shot = Bitmap24(kWidth, kHeight, Noise);
        TJPEGImage jpeg;
        PrepareAsPipeline(jpeg, shot, 100);
        TMemoryStream out;
        jpeg.CompressToStream(out, giveBack);
        EXPECT_TRUE(out.Bytes() == expected) << out.Bytes().size() << " bytes, not " << expected.size();
        EXPECT_EQ(jpeg.EncodedData(), nullptr);
        EXPECT_EQ(AllZero(shot.Storage(), shot.StorageSize()), giveBack);
    }
}

TEST(JpegImage, CompressedIntoAStreamErrorsAreRaised) {
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, Bitmap24(600, 400, Noise), 100);
    // A full disk: the write's error, not a shorter file reported as written.
    TFileStream full("/dev/full", TFileStream::Mode::CreateOrTruncate);
    EXPECT_THROW(jpeg.CompressToStream(full), StreamWriteError);

    PrepareAsPipeline(jpeg, Bitmap24(70000, 1, [](int, int) { return 0x808080u; }), 75);
    TMemoryStream out;
    try {
        jpeg.CompressToStream(out);
        FAIL() << "no error";
    } catch (const JPEGError& e) {
        EXPECT_EQ(e.MessageCode(), 41);  // JERR_IMAGE_TOO_BIG
    }
    EXPECT_TRUE(out.Bytes().empty());
}

// libjpeg-turbo's own command-line compressor with the writer's settings is an independent
// oracle for every parameter at once (float DCT, quality scaling, progression, JFIF fields,
// colour order): the files must be identical.
TEST(JpegImage, BytesEqualCjpegWithTheSameSettings) {
    TempDir dir;
    const TBitmap shot = Bitmap24(157, 93, DesktopLike);
    WritePpm(shot, dir.File("shot.ppm"));
    for (int quality : {1, 90, 100}) {
        SCOPED_TRACE(quality);
        const std::string command = "cjpeg -quality " + std::to_string(quality) +
                                    " -baseline -progressive -optimize -dct float -outfile " +
                                    dir.File("cjpeg.jpg") + " " + dir.File("shot.ppm");
        ASSERT_EQ(std::system(command.c_str()), 0) << "cjpeg (libjpeg-turbo-progs) failed: " << command;
        EXPECT_EQ(ReadFileBytes(dir.File("cjpeg.jpg")), Encode(shot, quality));
    }
}

// The encoded bytes cannot be kept: the compression leaves through the library's error exit
// from inside the output callback and still destroys its object (the sanitizer build would
// report the leak otherwise).
TEST(JpegCompress, OutputThatCannotBeKeptEndsTheCompression) {
    const TBitmap shot = Bitmap24(400, 300, DesktopLike);
    const JpegPicture picture{400, 300, shot.ScanLine(0), -std::ptrdiff_t(shot.Stride())};
    struct Sink {
        std::size_t room, kept;
    };
    const JpegAppend append = [](void* context, const std::uint8_t*, std::size_t count) noexcept {
        auto& sink = *static_cast<Sink*>(context);
        if (sink.kept + count > sink.room) return false;
        sink.kept += count;
        return true;
    };
    for (std::size_t room : {std::size_t(0), std::size_t(4096)}) {  // the first piece, a later piece
        Sink sink{room, 0};
        const JpegResult result = CompressJpeg(picture, {100, true, false}, append, &sink);
        EXPECT_EQ(result.outcome, JpegOutcome::OutputOutOfMemory) << room;
        EXPECT_EQ(sink.kept, room);
    }
}

// Compresses with the address space capped just above what the process already uses, and
// ends the process: status 0 with "<message>" on stderr when an error is raised.
[[noreturn]] void CompressUnderAddressCap(TJPEGImage& jpeg, std::size_t slackBytes) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + slackBytes;
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
    try {
        jpeg.Compress();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "<%s>", e.what());
        std::_Exit(0);
    }
    std::_Exit(1);
}

// The library cannot get memory for its work areas: "Out of memory", in a child process.
TEST(JpegImageDeathTest, LibraryOutOfMemory) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space cap";
    TBitmap shot;  // 12 MB of pixels; the library wants about as much again for its coefficients
    shot.SetWidth(2000);
    shot.SetHeight(2000);
    shot.SetPixelFormat(TPixelFormat::Bits24);
    TJPEGImage jpeg;
    PrepareAsPipeline(jpeg, shot, 90);
    EXPECT_EXIT(CompressUnderAddressCap(jpeg, 4u << 20), testing::ExitedWithCode(0), "<Out of memory>");
}
