// The road of a shot through the real program: a known picture on the screen, Print, and the
// file read back by an independent decoder and compared with the picture pixel by pixel.
#include "decoded_shot.h"
#include "desktop_watch.h"
#include "known_picture.h"
#include "program_under_test.h"
#include "shot_comparison.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace e2e {
namespace {

// A settings file that puts the main window away from the picture and chooses the format,
// the capture mode and the destination.
std::string Settings(const FormatCase& format, const std::string& mode, const std::string& destination) {
    std::ostringstream text;
    text << "[PosWin]\nX=" << kMainWindowLeft << "\nY=" << kMainWindowTop << "\n[Flags]\n";
    for (const char* key : {"BMP256", "BMPTrue", "GIF", "JPG"}) text << key << "=" << (std::string(key) == format.key) << "\n";
    text << "JPGQuality=100\n[Diretorio]\nDestino=" << destination << "\n[Config]\n";
    for (const char* key : {"Full", "Window", "Cut", "Area"}) text << key << "=" << (key == mode) << "\n";
    return text.str();
}

// The known picture as this screen shows it.
PictureColour Shown(const ShownPicture& picture) {
    return [&picture](std::int32_t x, std::int32_t y) { return picture.At(x, y); };
}

class ShotTest : public testing::Test {
protected:
    void SetUp() override {
        PutKnownPicture(display_);
        shown_.emplace(display_, kPictureArea, KnownPictureAt);
    }

    const xcb_screen_t& Screen() { return *xcb_setup_roots_iterator(xcb_get_setup(display_.c())).data; }

    // Starts the program with these settings; its main window, if it came.
    std::optional<WindowId> StartProgram(const std::string& settings) {
        program_.WriteSettings(settings);
        running_ = &program_.Start();
        const std::optional<WindowId> main = running_->WaitForMainWindow();
        if (!main) ADD_FAILURE() << "no main window; the program said:\n" << running_->Stderr();
        return main;
    }

    // Presses Print and waits for the file; false when none came.
    bool Shoot(const std::string& expectedFile) {
        PressKey("Print");
        if (WaitForCompleteFile(expectedFile)) return true;
        ADD_FAILURE() << "no " << expectedFile << "; the program said:\n" << running_->Stderr();
        return false;
    }

    // The rectangle of the window manager's frame around a top-level window, its border
    // included, as xwininfo sees it.
    TRect FrameRectangle(xcb_window_t client) {
        xcb_window_t frame = client;
        for (xcb_window_t parent = display_.Parent(frame); parent != display_.Root() && parent != XCB_NONE;
             parent = display_.Parent(frame))
            frame = parent;
        const std::string info = RunTool({"xwininfo", "-id", std::to_string(frame)}).output;
        const std::int32_t left = std::int32_t(NumberAfter(info, "Absolute upper-left X:"));
        const std::int32_t top = std::int32_t(NumberAfter(info, "Absolute upper-left Y:"));
        const std::int32_t border = std::int32_t(NumberAfter(info, "Border width:"));
        return {left - border, top - border, left + std::int32_t(NumberAfter(info, "Width:")) + border,
                top + std::int32_t(NumberAfter(info, "Height:")) + border};
    }

    // What the screen shows in `area`, 0xRRGGBB per pixel, rows top first.
    std::vector<std::uint32_t> ScreenPixelsIn(const TRect& area) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            display_.c(),
            xcb_get_image(display_.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, display_.Root(), std::int16_t(area.left),
                          std::int16_t(area.top), std::uint16_t(area.Width()), std::uint16_t(area.Height()), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (!reply) return pixels;
        const std::uint8_t* p = xcb_get_image_data(reply);
        for (std::int64_t i = 0; i < area.Width() * area.Height(); ++i, p += 4)
            pixels.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        std::free(reply);
        return pixels;
    }

    void ExpectPreviewShows(WindowId main, const std::string& file, Milliseconds timeout = kWaitTimeout);

    TestDisplay display_;
    std::optional<ShownPicture> shown_;  // the known picture as this screen shows it
    ProgramUnderTest program_;
    ProgramProcess* running_ = nullptr;
};

class ShotFormat : public ShotTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(ShotFormat, WholeScreenHoldsThePictureOnTheScreen) {
    const FormatCase& format = GetParam();
    ASSERT_TRUE(StartProgram(Settings(format, "Full", program_.Folder())));
    const std::string file = program_.Folder() + "shot0000" + format.extension;
    ASSERT_TRUE(Shoot(file));

    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, Screen().width_in_pixels);
    ASSERT_EQ(shot.height, Screen().height_in_pixels);
    EXPECT_TRUE(HoldsPictureAsItsFormatCan(shot, format, {kPictureArea, kNoiseBottom}, Shown(*shown_)));
}

INSTANTIATE_TEST_SUITE_P(E2e, ShotFormat, testing::Values(kBmp256, kBmpTrue, kGif, kJpg),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.key); });

// The preview's place in the main window and its size, in pixels of an unscaled screen.
constexpr int kPreviewLeft = 127 + 8, kPreviewTop = 45 + 24, kPreviewWidth = 267, kPreviewHeight = 200;

// The preview pixels whose area of the shot lies in the known picture (the rest of the
// screen may be too dark to tell from a black preview), by their index in the preview, and
// each one's colour: the mean of the shot's pixels in its area.
std::map<std::size_t, std::uint32_t> ShrunkPicture(const DecodedShot& shot) {
    std::map<std::size_t, std::uint32_t> shrunk;
    for (int py = 0; py < kPreviewHeight; ++py)
        for (int px = 0; px < kPreviewWidth; ++px) {
            const int left = px * shot.width / kPreviewWidth, right = (px + 1) * shot.width / kPreviewWidth;
            const int top = py * shot.height / kPreviewHeight, bottom = (py + 1) * shot.height / kPreviewHeight;
            if (left < kPictureArea.left || top < kPictureArea.top || right > kPictureArea.right ||
                bottom > kPictureArea.bottom)
                continue;
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += (shot.Rgb(x, y) >> (16 - 8 * c)) & 0xFF;
            const std::uint64_t count = std::uint64_t(right - left) * std::uint64_t(bottom - top);
            shrunk[std::size_t(py * kPreviewWidth + px)] =
                std::uint32_t(sum[0] / count << 16 | sum[1] / count << 8 | sum[2] / count);
        }
    return shrunk;
}

// The mean difference of the channels of `shown` (the whole preview) from `expected`.
double MeanDifference(const std::vector<std::uint32_t>& shown, const std::map<std::size_t, std::uint32_t>& expected) {
    if (shown.size() != std::size_t(kPreviewWidth * kPreviewHeight) || expected.empty()) return 255;
    std::uint64_t total = 0;
    for (const auto& [at, colour] : expected)
        for (int shift : {16, 8, 0})
            total += std::uint64_t(std::abs(int((shown[at] >> shift) & 0xFF) - int((colour >> shift) & 0xFF)));
    return double(total) / double(3 * expected.size());
}

// The main window's preview shows the shot in `file`: shrunk by the program's rule and by
// this one, from the picture and from the file, a few levels apart at most, within `timeout`.
void ShotTest::ExpectPreviewShows(WindowId main, const std::string& file, Milliseconds timeout) {
    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    const std::map<std::size_t, std::uint32_t> expected = ShrunkPicture(shot);
    ASSERT_GT(MeanDifference(std::vector<std::uint32_t>(kPreviewWidth * kPreviewHeight, 0), expected), 20)
        << "the picture is too dark to tell a black preview from the shot";
    const WindowGeometry window = GeometryOf(main);
    const TRect preview{int(window.x) + kPreviewLeft, int(window.y) + kPreviewTop,
                        int(window.x) + kPreviewLeft + kPreviewWidth, int(window.y) + kPreviewTop + kPreviewHeight};
    double difference = 255;
    EXPECT_TRUE(PollUntil([&] { return (difference = MeanDifference(ScreenPixelsIn(preview), expected)) < 6; }, timeout))
        << "the preview differs from the shot by " << difference << " levels on average";
}

// A JPEG shot of a large screen hands its rows back to the system while they are
// compressed: its preview, made before, must still show the shot. (Run on a large screen as
// well as on the usual one.)
TEST_F(ShotTest, PreviewShowsTheJpegShot) {
    const std::optional<WindowId> main = StartProgram(Settings(kJpg, "Full", program_.Folder()));
    ASSERT_TRUE(main);
    const std::string file = program_.Folder() + "shot0000.JPG";
    ASSERT_TRUE(Shoot(file));
    ExpectPreviewShows(*main, file);
}

// From the tray, the preview nobody sees is made once the window comes back: it shows the
// last shot then, well before the idle program would make it anyway (10 s after the shot).
TEST_F(ShotTest, AShotFromTheTrayIsPreviewedWhenTheWindowComesBack) {
    constexpr int kToTrayX = 362 + 11, kToTrayY = 14 + 12;
    const std::optional<WindowId> main = StartProgram(Settings(kBmpTrue, "Full", program_.Folder()));
    ASSERT_TRUE(main);
    Click(*main, kToTrayX, kToTrayY);
    ASSERT_TRUE(running_->WaitForWindowGone(*main));
    ASSERT_TRUE(Shoot(program_.Folder() + "shot0000.BMP"));
    const std::string file = program_.Folder() + "shot0001.BMP";
    ASSERT_TRUE(Shoot(file));
    const std::optional<WindowId> icon = WaitForTrayIcon(*running_);
    ASSERT_TRUE(icon);
    Click(*icon, 11, 11);
    const std::optional<WindowId> back = running_->WaitForMainWindow();
    ASSERT_TRUE(back);
    ExpectPreviewShows(*back, file, std::chrono::seconds(4));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST_F(ShotTest, WindowModeTakesTheActiveWindowWithItsFrame) {
    const xcb_window_t target = display_.CreateWindow({300, 200, 700, 500}, 0, "Pictavan e2e target", false);
    display_.Map(target);
    ASSERT_TRUE(StartProgram(Settings(kBmpTrue, "Window", program_.Folder())));
    ASSERT_TRUE(ActivateWindow(target));
    const TRect frame = FrameRectangle(target);
    const std::string client = RunTool({"xwininfo", "-id", std::to_string(target)}).output;
    const int clientLeft = int(NumberAfter(client, "Absolute upper-left X:") - frame.left);
    const int clientTop = int(NumberAfter(client, "Absolute upper-left Y:") - frame.top);
    ASSERT_GT(clientTop, 0) << "no title bar above the window: is the window manager running?";
    ASSERT_GE(clientLeft, 0);
    // What the screen shows there once the manager has drawn the frame in its active look.
    std::vector<std::uint32_t> onScreen;
    ASSERT_TRUE(PollUntil([&] {
        std::vector<std::uint32_t> now = ScreenPixelsIn(frame);
        const bool settled = !now.empty() && now == onScreen;
        onScreen = std::move(now);
        return settled;
    }));

    const std::string file = program_.Folder() + "shot0000.BMP";
    ASSERT_TRUE(Shoot(file));
    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, frame.Width());
    ASSERT_EQ(shot.height, frame.Height());
    EXPECT_TRUE(shot.rgb == onScreen) << "the shot differs from the frame's pixels on the screen";
    // The client area, inside the frame, in the window's own colour.
    EXPECT_EQ(shot.Rgb(clientLeft, clientTop), 0x336699u);
    EXPECT_EQ(shot.Rgb(clientLeft + 399, clientTop + 299), 0x336699u);
}

struct DestinationCase {
    const char* name;
    const char* subfolder;  // under the program's folder; what Destino holds, without a "/"
};

class ShotDestination : public ShotTest, public testing::WithParamInterface<DestinationCase> {};

// The folder as typed lacks its "/": the shot still lands inside it, and the shutdown writes
// the folder back normalised. An empty one means the program's own folder.
TEST_P(ShotDestination, IsNormalisedForTheShotAndWrittenBackAtShutdown) {
    const std::string subfolder = GetParam().subfolder;
    const std::string typed = subfolder.empty() ? "" : program_.Folder() + subfolder;
    const std::string folder = subfolder.empty() ? program_.Folder() : typed + "/";
    if (!subfolder.empty()) std::filesystem::create_directory(typed);

    const std::optional<WindowId> main = StartProgram(Settings(kBmp256, "Full", typed));
    ASSERT_TRUE(main);
    ASSERT_TRUE(Shoot(folder + "shot0000.BMP"));
    ASSERT_TRUE(running_->WaitForMainWindow()) << "the main window did not come back after the shot";
    running_->Close(*main);
    EXPECT_EQ(running_->WaitForExit(), 0) << running_->Stderr();
    const std::string settings = program_.ReadSettings();
    EXPECT_NE(settings.find("\nDestino=" + folder + "\n"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(E2e, ShotDestination,
                         testing::Values(DestinationCase{"WithoutSlash", "shots"}, DestinationCase{"Empty", ""}),
                         [](const testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
