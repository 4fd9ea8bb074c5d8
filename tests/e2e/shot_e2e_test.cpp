// The road of a shot through the real program: a known picture on the screen, Print, and the
// file read back by an independent decoder and compared with the picture pixel by pixel.
#include "decoded_shot.h"
#include "known_picture.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace e2e {
namespace {

struct FormatCase {
    const char* key;        // its flag in the settings file
    const char* extension;
};

const FormatCase kBmp256{"BMP256", ".BMP"};
const FormatCase kBmpTrue{"BMPTrue", ".BMP"};
const FormatCase kGif{"GIF", ".GIF"};
const FormatCase kJpg{"JPG", ".JPG"};

// A settings file that puts the main window away from the picture and chooses the format,
// the capture mode and the destination.
std::string Settings(const FormatCase& format, const std::string& mode, const std::string& destination) {
    std::ostringstream text;
    text << "[PosWin]\nX=" << kMainWindowLeft << "\nY=" << kMainWindowTop << "\n[Flags]\n";
    for (const char* key : {"BMP256", "BMPTrue", "GIF", "JPG"}) text << key << "=" << (key == format.key) << "\n";
    text << "JPGQuality=100\n[Diretorio]\nDestino=" << destination << "\n[Config]\n";
    for (const char* key : {"Full", "Window", "Cut", "Area"}) text << key << "=" << (key == mode) << "\n";
    return text.str();
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// Every pixel of the picture, found at the same place in a shot of the whole screen.
testing::AssertionResult HoldsPictureExactly(const DecodedShot& shot) {
    for (std::int32_t y = kPictureArea.top; y < kPictureArea.bottom; ++y)
        for (std::int32_t x = kPictureArea.left; x < kPictureArea.right; ++x)
            if (shot.Rgb(x, y) != KnownPictureAt(x, y))
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                   << Hex(shot.Rgb(x, y)) << " instead of " << Hex(KnownPictureAt(x, y));
    return testing::AssertionSuccess();
}

// The halftone palette as the colour table, and every pixel of the picture as the index of
// its nearest colour.
testing::AssertionResult HoldsPictureAsHalftoneIndices(const DecodedShot& shot) {
    const Palette256& halftone = HalftonePalette();
    if (!std::equal(shot.palette.begin(), shot.palette.end(), halftone.begin(), halftone.end()))
        return testing::AssertionFailure() << "the colour table is not the halftone palette";
    for (std::int32_t y = kPictureArea.top; y < kPictureArea.bottom; ++y)
        for (std::int32_t x = kPictureArea.left; x < kPictureArea.right; ++x) {
            const std::uint32_t c = KnownPictureAt(x, y);
            const std::uint8_t nearest = NearestHalftoneIndex(std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
            if (shot.Index(x, y) != nearest)
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): index "
                                                   << int(shot.Index(x, y)) << " instead of " << int(nearest);
        }
    return testing::AssertionSuccess();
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

// A JPEG at quality 100 keeps the smooth ramps within a few levels, except next to their
// edges, where the decoder's smoothing of the halved chroma reaches across into the
// neighbours. In the noise the halved chroma cannot follow the colours, but the brightness,
// kept at full resolution, stays within a fraction of a level on average (a picture moved by
// one pixel is off by dozens).
testing::AssertionResult HoldsPictureClosely(const DecodedShot& shot) {
    constexpr int kRampTolerance = 4;
    constexpr int kRampMargin = 2;
    constexpr double kNoiseMeanTolerance = 2;
    const TRect rampInside{kPictureArea.left + kRampMargin, kNoiseBottom + kRampMargin,
                           kPictureArea.right - kRampMargin, kPictureArea.bottom - kRampMargin};
    double noiseDifference = 0;
    std::int64_t noisePixels = 0;
    for (std::int32_t y = kPictureArea.top; y < kPictureArea.bottom; ++y)
        for (std::int32_t x = kPictureArea.left; x < kPictureArea.right; ++x) {
            const int difference = ChannelDifference(shot.Rgb(x, y), KnownPictureAt(x, y));
            const bool inRamps = x >= rampInside.left && x < rampInside.right && y >= rampInside.top &&
                                 y < rampInside.bottom;
            if (y < kNoiseBottom) {
                noiseDifference += LumaDifference(shot.Rgb(x, y), KnownPictureAt(x, y));
                ++noisePixels;
            } else if (inRamps && difference > kRampTolerance) {
                return testing::AssertionFailure() << "ramp pixel (" << x << ", " << y << ") is " << Hex(shot.Rgb(x, y))
                                                   << " instead of " << Hex(KnownPictureAt(x, y));
            }
        }
    const double mean = noiseDifference / double(noisePixels);
    if (mean > kNoiseMeanTolerance) return testing::AssertionFailure() << "noise brightness off by " << mean << " on average";
    return testing::AssertionSuccess();
}

class ShotTest : public testing::Test {
protected:
    void SetUp() override { PutKnownPicture(display_); }

    const xcb_screen_t& Screen() { return *xcb_setup_roots_iterator(xcb_get_setup(display_.c())).data; }

    // Starts the program, presses Print and waits for the file; empty when none came.
    std::string TakeShot(const std::string& settings, const std::string& expectedFile) {
        program_.WriteSettings(settings);
        running_ = &program_.Start();
        if (!running_->WaitForMainWindow()) {
            ADD_FAILURE() << "no main window; the program said:\n" << running_->Stderr();
            return {};
        }
        PressKey("Print");
        if (!WaitForCompleteFile(expectedFile)) {
            ADD_FAILURE() << "no " << expectedFile << "; the program said:\n" << running_->Stderr();
            return {};
        }
        return expectedFile;
    }

    TestDisplay display_;
    ProgramUnderTest program_;
    ProgramProcess* running_ = nullptr;
};

class ShotFormat : public ShotTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(ShotFormat, WholeScreenHoldsThePictureOnTheScreen) {
    const FormatCase& format = GetParam();
    const std::string file = TakeShot(Settings(format, "Full", program_.Folder()),
                                      program_.Folder() + "shot0000" + format.extension);
    ASSERT_FALSE(file.empty());

    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, Screen().width_in_pixels);
    ASSERT_EQ(shot.height, Screen().height_in_pixels);
    if (format.key == kBmpTrue.key) {
        EXPECT_TRUE(HoldsPictureExactly(shot));
    } else if (format.key == kJpg.key) {
        EXPECT_TRUE(shot.progressive);
        EXPECT_TRUE(HoldsPictureClosely(shot));
    } else {
        ASSERT_TRUE(shot.Indexed());
        EXPECT_TRUE(HoldsPictureAsHalftoneIndices(shot));
    }
}

INSTANTIATE_TEST_SUITE_P(E2e, ShotFormat, testing::Values(kBmp256, kBmpTrue, kGif, kJpg),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace e2e
