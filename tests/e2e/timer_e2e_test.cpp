// The schedule of timed shots on the real program: the "_" panel sends the main window to the
// tray and arms the timer, and the first shot comes one interval later, each next one an
// interval after that, none bunched together. When a shot was taken is read from its file's
// birth time, which the kernel stamps, so the test's own scheduling does not blur it; the
// click is sent through XTest from here, so its moment is known to the same clock.
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <xcb/xtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// The main window's "_" panel.
constexpr int kToTrayX = 362 + 11, kToTrayY = 14 + 12;
constexpr int kTicks = 10;
constexpr double kEarliest = 0.8, kLatest = 1.25;

using WallTime = std::chrono::duration<double, std::milli>;  // since the epoch

WallTime Now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return WallTime(double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6);
}

// When the file was made (its last change where the file system keeps no birth time).
std::optional<WallTime> MadeAt(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return std::nullopt;
    const statx_timestamp t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return WallTime(double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6);
}

std::string TimedShotSettings(int intervalMs) {
    std::ostringstream text;
    // A small predefined area keeps each shot short, so that what is measured is the timer.
    text << "[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=1\nBMPTrue=0\nGIF=0\nJPG=0\n"
         << "[Config]\nFull=0\nWindow=0\nCut=0\nArea=1\nX=0\nY=0\nXX=64\nYY=64\n"
         << "[Timer]\nTimer=1\nIntervalo=" << intervalMs << "\n";
    return text.str();
}

class TimedShots : public ProgramOnRigTest, public testing::WithParamInterface<int> {
protected:
    // A left click at (x, y) of the window, pressed through XTest; the moment the server
    // had it.
    WallTime ClickAt(WindowId window, int x, int y) {
        RunTool({"xdotool", "mousemove", "--sync", "--window", std::to_string(window), std::to_string(x),
                 std::to_string(y)});
        xcb_connection_t* c = display_.c();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const WallTime pressed = Now();
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return pressed;
    }
};

TEST_P(TimedShots, FirstComesOneIntervalAfterTheTripToTheTrayAndNoneBunch) {
    const int interval = GetParam();
    ProgramProcess& process = Start(TimedShotSettings(interval));
    ASSERT_TRUE(main_);
    const WallTime armed = ClickAt(*main_, kToTrayX, kToTrayY);

    std::vector<WallTime> made;
    for (int n = 0; n < kTicks; ++n) {
        const std::string file = program_.Folder() + "shot000" + std::to_string(n) + ".BMP";
        ASSERT_TRUE(WaitForCompleteFile(file)) << "tick " << n << "; the program said:\n" << process.Stderr();
        const std::optional<WallTime> at = MadeAt(file);
        ASSERT_TRUE(at);
        made.push_back(*at);
    }
    std::ostringstream all;
    WallTime previous = armed;
    for (const WallTime& at : made) {
        all << " " << int((at - previous).count());
        previous = at;
    }
    previous = armed;
    for (int n = 0; n < kTicks; ++n) {
        const double ratio = (made[n] - previous).count() / interval;
        EXPECT_TRUE(ratio >= kEarliest && ratio <= kLatest)
            << "tick " << n << " came " << ratio << " intervals after the one before; all gaps in ms:" << all.str();
        previous = made[n];
    }
}

INSTANTIATE_TEST_SUITE_P(E2e, TimedShots, testing::Values(250, 1000),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace e2e
