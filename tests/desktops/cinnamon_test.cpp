// The program on a Cinnamon session (with-cinnamon.sh): muffin composites and fades hidden
// windows out, and Cinnamon's settings daemon binds Print to the desktop's screenshot tool.
// CinnamonSession.* and CinnamonRecipes.* run with the session up before the program;
// CinnamonLogin.* start it themselves, after what must hold Print first, as autostart entries
// do at login.
#include "decoded_shot.h"
#include "desktop_session.h"
#include "desktop_watch.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace e2e {
namespace {

const char* kSettings = "[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=0\nBMPTrue=1\nGIF=0\nJPG=0\n[Config]\nFull=1\n";

// A press goes to the desktop's tool or to our shot within this time.
constexpr Milliseconds kPressSettles = 3s;


// How many pixels inside `area` are not the desktop's background, and the first of them.
std::string ForeignPixelsIn(const DecodedShot& shot, const WindowGeometry& area, std::uint32_t background) {
    long count = 0;
    std::string first;
    for (long y = std::max(0L, area.y); y < std::min<long>(shot.height, area.y + area.height); ++y)
        for (long x = std::max(0L, area.x); x < std::min<long>(shot.width, area.x + area.width); ++x)
            if (shot.Rgb(int(x), int(y)) != background && count++ == 0) {
                char text[64];
                std::snprintf(text, sizeof text, " from (%ld, %ld), %06X", x, y, shot.Rgb(int(x), int(y)));
                first = text;
            }
    return count ? std::to_string(count) + " pixels" + first : "";
}

// Who holds Print once Cinnamon runs: its grab is an XInput2 one, which a core grab of ours
// neither meets nor makes fail.
TEST(CinnamonSession, TheDesktopHoldsPrintThroughXInput2Only) {
    EXPECT_EQ(Probe("xi2"), "xi2 held\n");
    EXPECT_EQ(Probe("core"), "core free\n");
}

// Started after the desktop, our core grab is the later one and the X server gives it the key.
TEST(CinnamonSession, StartedAfterTheDesktopTheProgramTakesPrint) {
    ProgramUnderTest program;
    program.WriteSettings(kSettings);
    ProgramProcess& process = program.Start();
    ASSERT_TRUE(process.WaitForMainWindow()) << process.Stderr();
    const int desktopShots = DesktopScreenshots();
    PressKey("Print");
    EXPECT_TRUE(WaitForCompleteFile(program.Folder() + "shot0000.BMP")) << process.Stderr();
    EXPECT_EQ(DesktopScreenshots(), desktopShots) << "the desktop's screenshot tool ran as well";
}

// Shots with the main window shown, while muffin fades the hidden window out: not one pixel of
// the window's frame may be anything but the plain background.
TEST(CinnamonSession, ShotsWithTheWindowShownNeverHoldIt) {
    constexpr int kShots = 8;
    const std::uint32_t background = std::uint32_t(std::stoul(Environment("PICTAVAN_DESKTOP_BACKGROUND"), nullptr, 16));
    TestDisplay display;
    ProgramUnderTest program;
    program.WriteSettings(kSettings);
    ProgramProcess& process = program.Start();
    int holding = 0;
    for (int n = 0; n < kShots; ++n) {
        const std::optional<WindowId> main = process.WaitForMainWindow();
        ASSERT_TRUE(main) << process.Stderr();
        // The window's return may still be fading in; the next shot starts from it shown.
        std::this_thread::sleep_for(1s);
        const WindowGeometry frame = FrameOf(display, *main);
        ASSERT_GT(frame.width, 0);
        char name[32];
        std::snprintf(name, sizeof name, "shot%04d.BMP", n);
        PressKey("Print");
        ASSERT_TRUE(WaitForCompleteFile(program.Folder() + name)) << process.Stderr();
        const DecodedShot shot = DecodeShotFile(program.Folder() + name);
        ASSERT_EQ(shot.error, "");
        ASSERT_EQ(ForeignPixelsIn(shot, WindowGeometry{0, 0, 200, 200}, background), "")
            << "the desktop's background is not the plain colour it was given";
        const std::string foreign = ForeignPixelsIn(shot, frame, background);
        if (!foreign.empty()) ++holding;
        EXPECT_EQ(foreign, "") << name << " holds the window at " << frame.x << "," << frame.y << " "
                               << frame.width << "x" << frame.height;
    }
    std::printf("%d of %d shots held the window\n", holding, kShots);
}

// The README's commands for Cinnamon. Our program holds Print on Cinnamon however the two
// start (see above), so freeing it only has to leave it ours, and the binding, a newer XInput2
// grab of Cinnamon's, still loses the press to our core grab while the program runs.
const DesktopRecipes kCinnamon{
    DesktopEnvironment::Cinnamon, "Cinnamon", "xi2",
    "gsettings reset org.cinnamon.desktop.keybindings.media-keys screenshot && "
    "gsettings reset org.cinnamon.desktop.keybindings custom-list && gsettings reset-recursively "
    "org.cinnamon.desktop.keybindings.custom-keybinding:/org/cinnamon/desktop/keybindings/custom-keybindings/custom0/",
    true, true};

TEST(CinnamonRecipes, FreeingPrintLeavesItToTheProgram) { ExpectFreeingPrintGivesItToTheProgram(kCinnamon); }

TEST(CinnamonRecipes, PrintBoundToTheShotCommandRunsIt) { ExpectBindingPrintRunsTheShotCommand(kCinnamon); }

// At login our program starts before the desktop takes its keys; a real Print must still make
// our shot, and not the desktop's.
TEST(CinnamonLogin, StartedBeforeTheDesktopTheProgramKeepsPrint) {
    ProgramUnderTest program;
    program.WriteSettings(kSettings);
    ProgramProcess& process = program.Start();
    ASSERT_TRUE(process.WaitForMainWindow()) << process.Stderr();
    ASSERT_EQ(RunTool({Environment("PICTAVAN_DESKTOP_START")}).status, 0);
    PressKey("Print");
    const bool shot = WaitForCompleteFile(program.Folder() + "shot0000.BMP", kPressSettles);
    EXPECT_TRUE(shot) << "no shot of ours; the desktop's tool ran " << DesktopScreenshots() << " time(s); the program "
                      << (process.Running() ? "runs on" : "ended") << " and said:\n"
                      << process.Stderr();
    EXPECT_EQ(DesktopScreenshots(), 0) << "the desktop's screenshot tool ran";
}

}  // namespace
}  // namespace e2e
