// The area pick and the timed shots in the real program: "&Recortar" with two real clicks,
// a shot in the pick-at-each-shot mode read back pixel by pixel, and the shot timer in the
// tray.
#include "decoded_shot.h"
#include "desktop_watch.h"
#include "known_picture.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {
namespace {

const char* const kPickTitle = "Selecione a área da tela";

// The settings window's place and size, and its controls' places inside it.
constexpr int kSettingsWidth = 295, kSettingsHeight = 393;
constexpr int kRecortarX = 16 + 184 + 37, kRecortarY = 57 + 70 + 16;
constexpr int kOkX = 16 + 37, kOkY = 360 + 9;
// The main window's "&Configurações" button and "_" panel.
constexpr int kConfigurarX = 328 + 42, kConfigurarY = 283 + 10;
constexpr int kToTrayX = 362 + 11, kToTrayY = 14 + 12;

// The known picture as the root window's background, so that the server paints it back
// wherever a window that covered it goes away (the pick window covers the whole screen).
void PutKnownPictureAsBackground(TestDisplay& display) {
    xcb_connection_t* c = display.c();
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t background = xcb_generate_id(c);
    xcb_create_pixmap(c, screen.root_depth, background, display.Root(), screen.width_in_pixels,
                      screen.height_in_pixels);
    const std::uint32_t backgroundValue[] = {background};
    display.PutPicture(kPictureArea, KnownPictureAt);
    // A black pixmap with the picture copied in from the root, kept as the background.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t gcValues[] = {screen.black_pixel, XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN};
    xcb_create_gc(c, gc, display.Root(), XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE, gcValues);
    const xcb_rectangle_t whole{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    xcb_poly_fill_rectangle(c, background, gc, 1, &whole);
    xcb_copy_area(c, display.Root(), background, gc, std::int16_t(kPictureArea.left), std::int16_t(kPictureArea.top),
                  std::int16_t(kPictureArea.left), std::int16_t(kPictureArea.top), std::uint16_t(kPictureArea.Width()),
                  std::uint16_t(kPictureArea.Height()));
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, display.Root(), XCB_CW_BACK_PIXMAP, backgroundValue);
    xcb_free_pixmap(c, background);
    xcb_clear_area(c, 0, display.Root(), 0, 0, 0, 0);
    display.Sync();
}

std::string Settings(const std::string& folder, const std::string& mode, const std::string& timer = {}) {
    std::ostringstream text;
    text << "[PosWin]\nX=" << kMainWindowLeft << "\nY=" << kMainWindowTop << "\n"
         << "[Flags]\nBMP256=0\nBMPTrue=1\nGIF=0\nJPG=0\n"
         << "[Diretorio]\nDestino=" << folder << "\n[Config]\n";
    for (const char* key : {"Full", "Window", "Cut", "Area"}) text << key << "=" << (key == mode) << "\n";
    text << timer;
    return text.str();
}

void ClickOnScreen(int x, int y) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

int ShotFiles(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().starts_with("shot");
    return count;
}

class AreaPickE2eTest : public testing::Test {
protected:
    void SetUp() override { PutKnownPictureAsBackground(display_); }
    void TearDown() override {
        const std::uint32_t none[] = {XCB_BACK_PIXMAP_NONE};
        xcb_change_window_attributes(display_.c(), display_.Root(), XCB_CW_BACK_PIXMAP, none);
        display_.Sync();
    }

    ProgramProcess& Start(const std::string& settings) {
        program_.WriteSettings(settings);
        ProgramProcess& process = program_.Start();
        main_ = process.WaitForMainWindow();
        EXPECT_TRUE(main_) << "no main window; the program said:\n" << process.Stderr();
        return process;
    }

    // Two clicks on the pick window once it is there; true when it went away afterwards.
    bool PickWithClicks(ProgramProcess& process, TPoint first, TPoint second) {
        const std::optional<WindowId> pick = process.WaitForWindow(kPickTitle);
        if (!pick) return false;
        ClickOnScreen(first.x, first.y);
        // Far enough apart in time that the two clicks are not taken for a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ClickOnScreen(second.x, second.y);
        return process.WaitForWindowGone(*pick);
    }

    TestDisplay display_;
    ProgramUnderTest program_;
    std::optional<WindowId> main_;
};

TEST_F(AreaPickE2eTest, RecortarWithTwoClicksSetsThePredefinedArea) {
    ProgramProcess& process = Start(Settings(program_.Folder(), "Area"));
    ASSERT_TRUE(main_);
    Click(*main_, kConfigurarX, kConfigurarY);
    const std::optional<WindowId> settings = WaitForWindowOfSize(process, kSettingsWidth, kSettingsHeight);
    ASSERT_TRUE(settings) << process.Stderr();
    Click(*settings, kRecortarX, kRecortarY);
    ASSERT_TRUE(PickWithClicks(process, {300, 200}, {100, 400})) << process.Stderr();

    // Both windows come back, the settings window on top and still the one that takes input.
    ASSERT_TRUE(WaitForWindowOfSize(process, kSettingsWidth, kSettingsHeight));
    EXPECT_TRUE(process.WaitForMainWindow());
    Click(*settings, kOkX, kOkY);
    EXPECT_TRUE(process.WaitForWindowGone(*settings));
    process.Close(*main_);
    ASSERT_TRUE(process.WaitForExit());
    const std::string written = program_.ReadSettings();
    for (const char* line : {"\nX=100", "\nY=200", "\nXX=300", "\nYY=400"})
        EXPECT_NE(written.find(line), std::string::npos) << line + 1 << " not in:\n" << written;
}

TEST_F(AreaPickE2eTest, ACutShotSavesExactlyThePickedArea) {
    ProgramProcess& process = Start(Settings(program_.Folder(), "Cut"));
    ASSERT_TRUE(main_);
    PressKey("Print");
    ASSERT_TRUE(PickWithClicks(process, {300, 200}, {100, 400})) << process.Stderr();
    const std::string file = program_.Folder() + "shot0000.BMP";
    ASSERT_TRUE(WaitForCompleteFile(file)) << process.Stderr();

    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) wrong += shot.Rgb(x, y) != KnownPictureAt(100 + x, 200 + y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(AreaPickE2eTest, TimedShotsComeAboutOnceASecondInTheTrayAndNoneWhileTheWindowIsShown) {
    ProgramProcess& process = Start(Settings(program_.Folder(), "Full",
                                             "[Timer]\nTimer=1\nHI=0\nHF=0\nHIH=0\nHIM=0\nHFH=0\nHFM=0\nIntervalo=1000\n"));
    ASSERT_TRUE(main_);
    Click(*main_, kToTrayX, kToTrayY);
    ASSERT_TRUE(process.WaitForWindowGone(*main_));
    const std::string folder = program_.Folder();
    ASSERT_TRUE(PollUntil([&] { return ShotFiles(folder) >= 1; })) << process.Stderr();
    const auto firstShot = std::chrono::steady_clock::now();
    ASSERT_TRUE(PollUntil([&] { return ShotFiles(folder) >= 4; })) << ShotFiles(folder) << " shots";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstShot).count();
    // Never faster than the interval: after the first, one shot for each full second at most
    // (one more for the time it took to see the first file).
    EXPECT_LE(ShotFiles(folder) - 1, int(seconds) + 1) << "after " << seconds << " s";

    const std::optional<WindowId> icon = WaitForTrayIcon(process);
    ASSERT_TRUE(icon);
    Click(*icon, 11, 11);
    ASSERT_TRUE(process.WaitForMainWindow());
    // A shot under way when the window came back may still be written.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int shown = ShotFiles(folder);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(ShotFiles(folder), shown);
}

}  // namespace
}  // namespace e2e
