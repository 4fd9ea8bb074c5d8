#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "imaging/bitmap.h"
#include "imaging/row_progress.h"
#include "core/errors.h"
#include "core/stream.h"
#include "full_after_stream.h"
#include "gif_decode.h"
#include "gif_test_support.h"
#include "screen_picture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

TBitmap Bitmap8(std::int32_t width, std::int32_t height) {
    TBitmap b;
    b.SetWidth(width);
    b.SetHeight(height);
    b.SetPixelFormat(TPixelFormat::Bits8);
    return b;
}

// Writes indices (rows top first) into an 8-bit bitmap.
void FillIndices(TBitmap& b, const Bytes& indices) {
    for (std::int32_t y = 0; y < b.Height(); ++y)
        std::memcpy(b.ScanLine(y), indices.data() + std::size_t(y) * std::size_t(b.Width()), std::size_t(b.Width()));
}

// A frame's indices, rows top first.
Bytes FrameIndices(const TGIFSubImage& frame) {
    const TIndexRows rows = frame.Rows();
    Bytes out;
    for (std::int32_t y = 0; y < frame.Height(); ++y) out.insert(out.end(), rows.Row(y), rows.Row(y) + frame.Width());
    return out;
}

Bytes Save(const TGIFImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

std::vector<TGIFColor> DistinctColors(int count) {
    std::vector<TGIFColor> colors;
    for (int i = 0; i < count; ++i) colors.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    return colors;
}

// A frame made by hand, for colour tables that no shot bitmap carries.
void AddFrame(TGIFImage& image, int width, int height, const std::vector<TGIFColor>& colors, Bytes indices) {
    auto frame = std::make_unique<TGIFSubImage>(image);
    frame->SetWidth(std::uint16_t(width));
    frame->SetHeight(std::uint16_t(height));
    for (const TGIFColor& c : colors) frame->ColorMap().Add(c);
    frame->SetData(std::move(indices));
    image.Add(std::move(frame));
}

std::vector<DecodedColor> AsDecoded(const std::vector<TGIFColor>& colors) {
    std::vector<DecodedColor> out;
    for (const TGIFColor& c : colors) out.push_back({c.red, c.green, c.blue});
    return out;
}

std::vector<TGIFColor> HalftoneColors() {
    std::vector<TGIFColor> out;
    for (const RGBQuad& q : HalftoneColorTable()) out.push_back({q.red, q.green, q.blue});
    return out;
}

// The shot's road: screen pixels copied into an 8-bit bitmap, reduced to the halftone palette.
TBitmap ScreenShot8(int width, int height) { return ScreenShot(width, height, ScreenKind::Desktop, TPixelFormat::Bits8); }

Bytes IndicesOf(const TBitmap& b) {
    Bytes out;
    for (std::int32_t y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
    return out;
}

}  // namespace

// ---- Import of the shot bitmap ----

TEST(GifImport, OnePixelShotGivesOneFrameWithTheBitmapsTable) {
    TBitmap b = Bitmap8(1, 1);
    b.ScanLine(0)[0] = 0;
    TGIFImage image;
    image.AssignFrom(&b);
    ASSERT_EQ(image.Images().Count(), 1u);
    const TGIFSubImage& frame = image.Images()[0];
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(frame.Width(), 1);
    EXPECT_EQ(frame.Height(), 1);
    EXPECT_EQ(FrameIndices(frame), Bytes{0});
    ASSERT_EQ(frame.ColorMap().Count(), 256);
    const std::vector<TGIFColor> halftone = HalftoneColors();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(frame.ColorMap()[i], halftone[std::size_t(i)]) << i;
    EXPECT_FALSE(frame.ColorMap().Sorted());
    EXPECT_TRUE(frame.Extensions().Empty());
    EXPECT_FALSE(frame.Transparent());
    // The frame keeps the bitmap without copying its pixels.
    ASSERT_NE(frame.SourceCopy(), nullptr);
    EXPECT_TRUE(frame.SourceCopy()->SharesStorageWith(b));
}

TEST(GifImport, IndicesGoRowByRowTopFirstAndDuplicateColoursStay) {
    // The halftone table holds black at 0 and again at 10 (the cube's corner), white at 225
    // and 255: pixels keep whichever of the two they had.
    const std::vector<TGIFColor> halftone = HalftoneColors();
    ASSERT_EQ(halftone[0], halftone[10]);
    ASSERT_EQ(halftone[225], halftone[255]);
    const Bytes indices{0, 10, 225, 255, 7, 1, 2, 3, 4, 5, 6, 8};
    TBitmap b = Bitmap8(3, 4);
    FillIndices(b, indices);
    TGIFImage image;
    image.AssignFrom(&b);
    const TGIFSubImage& frame = image.Images()[0];
    EXPECT_EQ(FrameIndices(frame), indices);
    // The frame reads the bitmap's pixels without a copy of its own, yet keeps them when
    // the bitmap is drawn on afterwards.
    b.ScanLine(1)[1] = 99;
    const DecodedGif decoded = DecodeGif(Save(image));
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].indices, indices);
    EXPECT_EQ(decoded.frames[0].colors, AsDecoded(halftone));
}

TEST(GifImport, EachAssignmentReplacesThePreviousShot) {
    TBitmap big = Bitmap8(1024, 768);
    TBitmap small = Bitmap8(800, 600);
    TGIFImage image;
    image.AssignFrom(&big);
    image.AssignFrom(&small);
    ASSERT_EQ(image.Images().Count(), 1u);
    EXPECT_EQ(image.Width(), 800);
    EXPECT_EQ(image.Height(), 600);
    EXPECT_EQ(FrameIndices(image.Images()[0]).size(), 800u * 600u);

    image.AssignFrom(nullptr);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
}

TEST(GifImport, BitmapsThatCannotBeImportedLeaveTheImageCleared) {
    TBitmap trueColour;
    trueColour.SetWidth(4);
    trueColour.SetHeight(3);
    trueColour.SetPixelFormat(TPixelFormat::Bits24);
    TBitmap device;
    device.SetWidth(4);
    device.SetHeight(3);
    TBitmap tooWide = Bitmap8(65536, 1);

    for (const TBitmap* source : {&trueColour, &device, &tooWide}) {
        TGIFImage image;
        TBitmap previous = Bitmap8(5, 5);
        image.AssignFrom(&previous);
        EXPECT_THROW(image.AssignFrom(source), GIFException);
        EXPECT_TRUE(image.Empty());
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Height(), 0);
    }
}

// ---- The file ----

TEST(GifFile, OnePixelShotIs799Bytes) {
    TBitmap b = Bitmap8(1, 1);
    b.ScanLine(0)[0] = 0;
    TGIFImage image;
    image.AssignFrom(&b);
    const Bytes file = Save(image);
    ASSERT_EQ(file.size(), 799u);
    const Bytes head{0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x77, 0x00,
                     0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x87};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 23), head);
    for (int i = 0; i < 256; ++i) {
        const RGBQuad& q = HalftoneColorTable()[std::size_t(i)];
        EXPECT_EQ(Bytes(file.begin() + 23 + 3 * i, file.begin() + 26 + 3 * i), (Bytes{q.red, q.green, q.blue})) << i;
    }
    EXPECT_EQ(Bytes(file.begin() + 791, file.end()), (Bytes{0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B}));
}

TEST(GifFile, EmptyShotIsHeaderAndTrailerOnly) {
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
        TBitmap b = Bitmap8(w, h);
        TGIFImage image;
        image.AssignFrom(&b);
        ASSERT_EQ(image.Images().Count(), 1u);
        EXPECT_TRUE(image.Images()[0].Empty());
        EXPECT_EQ(Save(image), (Bytes{0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x00, 0x00, 0x00, 0x00, 0x77, 0x00, 0x00, 0x3B}));
    }
}

TEST(GifFile, ColourTablesArePaddedToAPowerOfTwo) {
    struct Case {
        int colors;
        std::uint8_t screenPacked, framePacked, minimumCodeSize;
        int entriesWritten;
    };
    const Case cases[] = {
        {1, 0x00, 0x80, 2, 2},   {2, 0x00, 0x80, 2, 2},     {3, 0x11, 0x81, 2, 4},
        {16, 0x33, 0x83, 4, 16}, {100, 0x66, 0x86, 7, 128}, {256, 0x77, 0x87, 8, 256},
    };
    for (const Case& c : cases) {
        const int width = 7, height = 3;
        const std::vector<TGIFColor> colors = DistinctColors(c.colors);
        const Bytes indices = RandomIndices(width * height, c.colors, unsigned(c.colors));
        TGIFImage image;
        AddFrame(image, width, height, colors, indices);
        const Bytes file = Save(image);
        const std::size_t tableEnd = 23 + 3 * std::size_t(c.entriesWritten);
        ASSERT_GT(file.size(), tableEnd) << c.colors;
        EXPECT_EQ(file[10], c.screenPacked) << c.colors;
        EXPECT_EQ(file[22], c.framePacked) << c.colors;
        EXPECT_EQ(file[tableEnd], c.minimumCodeSize) << c.colors;
        for (std::size_t at = 23 + 3 * std::size_t(c.colors); at < tableEnd; ++at)
            EXPECT_EQ(file[at], 0) << c.colors << " colours, filler byte " << at;

        const DecodedGif decoded = DecodeGif(file);
        ASSERT_EQ(decoded.frames.size(), 1u) << c.colors;
        std::vector<DecodedColor> expected = AsDecoded(colors);
        expected.resize(std::size_t(c.entriesWritten), DecodedColor{0, 0, 0});
        EXPECT_EQ(decoded.frames[0].colors, expected) << c.colors;
        EXPECT_EQ(decoded.frames[0].indices, indices) << c.colors;
    }
}

// Rows of noise (the dictionary fills and resets) between rows of runs and short repeated
// patterns (the same strings extended by the same indices, before and after each reset).
Bytes RunsBetweenNoise(int width, int height) {
    Bytes indices = RandomIndices(std::size_t(width) * std::size_t(height), 256, 9);
    for (int y = 0; y < height; ++y) {
        if (y % 8 >= 3) continue;
        for (int x = 0; x < width; ++x) indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
            std::uint8_t(y % 8 == 0 ? 40 + x / 50 : y % 8 == 1 ? 7 * (x % 3) : 5);
    }
    return indices;
}

TEST(GifFile, GiflibReadsBackTheExactIndicesAndTable) {
    struct Case {
        std::string name;
        int width, height;
        Bytes indices;
        std::vector<TGIFColor> colors;
    };
    const std::vector<TGIFColor> halftone = HalftoneColors();
    std::vector<Case> cases = {
        {"1x1", 1, 1, {200}, halftone},
        {"2x1", 2, 1, {3, 3}, halftone},
        {"1x3", 1, 3, {9, 8, 9}, halftone},
        {"odd width 13x7", 13, 7, RandomIndices(13 * 7, 256, 1), halftone},
        {"odd width 257x5", 257, 5, RandomIndices(257 * 5, 256, 2), halftone},
        {"one colour, long run", 4001, 3, Bytes(4001 * 3, 17), halftone},
        {"random, several resets", 613, 401, RandomIndices(613 * 401, 256, 3), halftone},
        {"runs and patterns between resets", 613, 401, RunsBetweenNoise(613, 401), halftone},
        {"two colours", 37, 11, RandomIndices(37 * 11, 2, 4), DistinctColors(2)},
        {"five colours", 64, 9, RandomIndices(64 * 9, 5, 5), DistinctColors(5)},
    };
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1021, 333}}) {
        const TBitmap shot = ScreenShot8(w, h);
        cases.push_back({"screen picture " + std::to_string(w) + "x" + std::to_string(h), w, h, IndicesOf(shot), halftone});
    }

    for (const Case& c : cases) {
        TGIFImage image;
        AddFrame(image, c.width, c.height, c.colors, c.indices);
        const DecodedGif decoded = DecodeGif(Save(image));
        EXPECT_EQ(decoded.width, c.width) << c.name;
        EXPECT_EQ(decoded.height, c.height) << c.name;
        EXPECT_FALSE(decoded.hasGlobalTable) << c.name;
        ASSERT_EQ(decoded.frames.size(), 1u) << c.name;
        const DecodedFrame& f = decoded.frames[0];
        EXPECT_EQ(f.width, c.width) << c.name;
        EXPECT_EQ(f.height, c.height) << c.name;
        EXPECT_FALSE(f.interlaced) << c.name;
        std::vector<DecodedColor> expected = AsDecoded(c.colors);
        expected.resize(std::size_t(1) << ColourBits(int(c.colors.size())), DecodedColor{0, 0, 0});
        EXPECT_EQ(f.colors, expected) << c.name;
        EXPECT_TRUE(f.indices == c.indices) << c.name;
    }
}

TEST(GifFile, ShotsSavedThroughThePipelinePathDecodeToTheShot) {
    const TBitmap shot = ScreenShot8(333, 217);
    TGIFImage image;
    image.AssignFrom(&shot);
    const Bytes first = Save(image);
    EXPECT_EQ(Save(image), first) << "a second save must give the same bytes";
    const DecodedGif decoded = DecodeGif(first);
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_TRUE(decoded.frames[0].indices == IndicesOf(shot));
    EXPECT_EQ(decoded.frames[0].colors, AsDecoded(HalftoneColors()));
}

TEST(GifFile, RowsMadeWhileTheFileIsWrittenAreEncodedOnceFinished) {
    // The bitmap starts black and its rows arrive from another thread in bands, with pauses,
    // as a conversion running beside the encoder gives them: the file must hold the finished
    // rows, never the black ones still beneath.
    const TBitmap shot = ScreenShot8(613, 401);
    const Bytes wanted = IndicesOf(shot);
    TBitmap b = Bitmap8(613, 401);
    std::vector<std::uint8_t*> rows;
    for (std::int32_t y = 0; y < b.Height(); ++y) rows.push_back(b.ScanLine(y));  // before any copy shares them
    RowProgress progress;
    TGIFImage image;
    image.AssignFrom(&b, &progress);
    std::thread maker([&] {
        for (std::int32_t y = 0; y < b.Height(); ++y) {
            std::memcpy(rows[std::size_t(y)], shot.ScanLine(y), 613);
            if (y % 50 == 49) {
                progress.Finished(y + 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        progress.Finished(b.Height());
    });
    const Bytes file = Save(image);
    maker.join();
    ASSERT_EQ(DecodeGif(file).frames.size(), 1u);
    EXPECT_TRUE(DecodeGif(file).frames[0].indices == wanted);
    TGIFImage whole;
    whole.AssignFrom(&shot);
    EXPECT_TRUE(file == Save(whole)) << "the same bytes as from a finished bitmap";
}

TEST(GifFile, SortedTableOrExtensionlessFramesDecideTheVersion) {
    TGIFImage image;
    AddFrame(image, 2, 2, DistinctColors(4), {0, 1, 2, 3});
    const Bytes plain = Save(image);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF87a");
    image.Images()[0].ColorMap().SetSorted(true);
    const Bytes file = Save(image);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    EXPECT_EQ(file[22], 0x80 | 0x20 | 0x01);
    EXPECT_EQ(DecodeGif(file).frames.at(0).indices, (Bytes{0, 1, 2, 3}));
}

TEST(GifFile, LogicalScreenFollowsItsFrames) {
    TGIFImage image;
    std::vector<std::string> warnings;
    image.SetWarningListener([&](TGIFSeverity, const std::string& message) { warnings.push_back(message); });
    image.SetWidth(10);  // no frames yet: anything goes
    image.SetWidth(0);
    AddFrame(image, 4, 3, DistinctColors(2), Bytes(12, 0));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_TRUE(warnings.empty()) << "a screen without a size is just given one";

    ExpectError<GIFException>([&] { image.SetWidth(3); }, "Image width too small for contained frames");
    ExpectError<GIFException>([&] { image.SetHeight(2); }, "Image height too small for contained frames");
    image.SetWidth(4);
    image.SetHeight(9);
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 9);

    // A wider frame widens the screen, never narrows its height, and says so.
    AddFrame(image, 6, 2, DistinctColors(2), Bytes(12, 0));
    EXPECT_EQ(image.Width(), 6);
    EXPECT_EQ(image.Height(), 9);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
}

// ---- Failures ----

TEST(GifFile, ImageWithoutFramesWritesNothing) {
    TGIFImage image;
    TMemoryStream stream;
    ExpectError<GIFException>([&] { image.SaveToStream(stream); }, "Unsupported GIF version");
    EXPECT_TRUE(stream.Bytes().empty());
}

TEST(GifFile, IndexOutsideTheTableFailsAndKeepsWhatWasWritten) {
    TGIFImage image;
    Bytes indices = RandomIndices(100 * 50, 100, 9);
    indices[4000] = 200;
    AddFrame(image, 100, 50, DistinctColors(100), indices);
    TMemoryStream stream;
    ExpectError<GIFException>([&] { image.SaveToStream(stream); }, "Color not in color table");
    // Header, descriptor, 128-entry table, code size byte and whole sub-blocks.
    const std::size_t dataStart = 13 + 10 + 3 * 128;
    const Bytes& written = stream.Bytes();
    ASSERT_GT(written.size(), dataStart + 1);
    EXPECT_EQ(written[dataStart], 7);
    EXPECT_EQ((written.size() - dataStart - 1) % 256, 0u);
}

TEST(GifFile, EveryShortWriteIsReported) {
    // Nothing is written unchecked: a disk that fills at any byte gives an error, never a
    // truncated file reported as saved.
    TGIFImage image;
    AddFrame(image, 300, 20, DistinctColors(3), RandomIndices(300 * 20, 3, 6));
    const Bytes whole = Save(image);
    for (std::size_t capacity = 0; capacity < whole.size(); ++capacity) {
        FullAfter stream(capacity);
        ExpectError<StreamWriteError>([&] { image.SaveToStream(stream); }, "Stream write error",
                                      "room for " + std::to_string(capacity) + " bytes");
        ASSERT_EQ(stream.Written(), Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(capacity)));
    }
}

TEST(GifFile, SaveToNamedFileReplacesTheFile) {
    TempDir dir;
    const std::string path = dir.File("shot0000.GIF");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(5000, 'x');
    }
    const TBitmap shot = ScreenShot8(40, 30);
    TGIFImage image;
    image.AssignFrom(&shot);
    image.SaveToNamedFile(path);
    EXPECT_EQ(ReadFileBytes(path), Save(image));
}

TEST(GifFile, FileErrorsCarryThePlatformTexts) {
    TBitmap b = Bitmap8(2, 2);
    TGIFImage image;
    image.AssignFrom(&b);
    TempDir dir;
    const std::string missing = dir.File("no-such-folder/shot0000.GIF");
    ExpectError<FileCreateError>([&] { image.SaveToNamedFile(missing); },
                                 "Cannot create file \"" + missing + "\". No such file or directory");
    ExpectError<StreamWriteError>([&] { image.SaveToNamedFile("/dev/full"); }, "Stream write error");
}
