// Under a compositing manager that fades windows out (the rig's xcompmgr, as Cinnamon's
// muffin does), a shot taken with the main window shown holds none of the window: the shot
// waits until the screen has been repainted without it.
#include "decoded_shot.h"
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

class Compositing : public ProgramOnRigTest {
protected:
    void SetUp() override {
        if (!CompositorRuns()) GTEST_SKIP() << "needs the rig with a compositing manager (--compositor)";
    }
    bool CompositorRuns() {
        xcb_connection_t* c = display_.c();
        const auto reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, display_.Atom("_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }
};

TEST_F(Compositing, ShotsWithTheWindowShownHoldNoneOfIt) {
    const TRect screen{0, 0, 1920, 1080};
    const std::vector<std::uint32_t> background = display_.ReadPixels(screen);
    ProgramProcess& process = Start("[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=0\nBMPTrue=1\n");
    ASSERT_TRUE(main_);
    const WindowGeometry window = GeometryOf(*main_);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_TRUE(process.WaitForMainWindow());
        // Fully faded in again before the next press, as a user's next shot would find it.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        PressKey("Print");
        const std::string file = program_.Folder() + "shot000" + std::to_string(n) + ".BMP";
        ASSERT_TRUE(WaitForCompleteFile(file)) << process.Stderr();
        const DecodedShot shot = DecodeShotFile(file);
        ASSERT_EQ(shot.error, "");
        ASSERT_EQ(shot.width, 1920);
        int ours = 0;
        for (long y = window.y; y < window.y + window.height; ++y)
            for (long x = window.x; x < window.x + window.width; ++x)
                ours += shot.Rgb(int(x), int(y)) != (background[std::size_t(y) * 1920 + std::size_t(x)] & 0xFFFFFF);
        EXPECT_EQ(ours, 0) << "pixels of the main window in the shot";
    }
}

}  // namespace
}  // namespace e2e
