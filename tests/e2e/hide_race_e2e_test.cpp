// A shot taken while the main window is shown, with the window manager held up (stopped with
// SIGSTOP and let go 150 ms later, as a loaded machine does to it): the shot must not hold a
// single pixel of our window or of the frame around it. The root's background is one plain
// colour, so wherever the window was, a clean shot shows only that colour.
#include "decoded_shot.h"
#include "desktop_watch.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace e2e {
namespace {

constexpr std::uint32_t kRootColour = 0x2D5F8A;
constexpr int kShots = 5;
constexpr auto kWindowManagerStall = std::chrono::milliseconds(150);

// The window manager's process, stopped for a while and always let go again.
class StalledWindowManager {
public:
    StalledWindowManager(pid_t pid, std::chrono::milliseconds stall) : pid_(pid) {
        ::kill(pid_, SIGSTOP);
        release_ = std::thread([this, stall] {
            std::this_thread::sleep_for(stall);
            ::kill(pid_, SIGCONT);
        });
    }
    ~StalledWindowManager() {
        release_.join();
        ::kill(pid_, SIGCONT);
    }

private:
    pid_t pid_;
    std::thread release_;
};

void SetRootColour(TestDisplay& display, std::uint32_t rgb) {
    xcb_change_window_attributes(display.c(), display.Root(), XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(display.c(), 0, display.Root(), 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(display.c(), xcb_get_input_focus(display.c()), nullptr));
}


// The first pixel inside `area` that is not the root's colour, as text; empty when none.
std::string ForeignPixelIn(const DecodedShot& shot, const WindowGeometry& area) {
    for (long y = std::max(0L, area.y); y < std::min<long>(shot.height, area.y + area.height); ++y)
        for (long x = std::max(0L, area.x); x < std::min<long>(shot.width, area.x + area.width); ++x)
            if (shot.Rgb(int(x), int(y)) != kRootColour) {
                char text[64];
                std::snprintf(text, sizeof text, "(%ld, %ld) is %06X", x, y, shot.Rgb(int(x), int(y)));
                return text;
            }
    return {};
}

TEST(HideRace, NoPixelOfOurWindowWhileTheWindowManagerIsHeldUp) {
    const char* wmPid = std::getenv("PICTAVAN_RIG_WM_PID");
    ASSERT_TRUE(wmPid) << "the rig runs no window manager";
    TestDisplay display;
    SetRootColour(display, kRootColour);
    ProgramUnderTest program;
    program.WriteSettings("[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=0\nBMPTrue=1\nGIF=0\nJPG=0\n[Config]\nFull=1\n");
    ProgramProcess& process = program.Start();
    for (int n = 0; n < kShots; ++n) {
        const std::optional<WindowId> main = process.WaitForMainWindow();
        ASSERT_TRUE(main) << process.Stderr();
        const WindowGeometry frame = FrameOf(display, *main);
        ASSERT_GT(frame.width, 0);
        const std::string file = program.Folder() + "shot000" + std::to_string(n) + ".BMP";
        {
            const StalledWindowManager stalled(pid_t(std::atoi(wmPid)), kWindowManagerStall);
            PressKey("Print");
            ASSERT_TRUE(WaitForCompleteFile(file)) << process.Stderr();
        }
        const DecodedShot shot = DecodeShotFile(file);
        ASSERT_EQ(shot.error, "");
        EXPECT_EQ(ForeignPixelIn(shot, frame), "") << "shot " << n << " holds the window at " << frame.x << ","
                                                    << frame.y;
    }
}

}  // namespace
}  // namespace e2e
