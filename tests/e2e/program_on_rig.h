// The frame of the tests that drive the started program on the rig as a user would: our own
// X connection beside it, the program's private copy and its main window; and the check that
// a shot taken while the main window is shown hides the window for the shot and shows it
// again, where it was; the two clicks of an area pick.
#pragma once

#include "desktop_watch.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace e2e {

// The main window's "_" panel.
constexpr int kToTrayX = 362 + 11, kToTrayY = 14 + 12;
// Where a click on the icon lands, inside its 22 x 22 or larger square.
constexpr int kIconX = 11, kIconY = 11;

class ProgramOnRigTest : public testing::Test {
protected:
    // Starts the program with `settings` (none when empty) and waits for its main window.
    ProgramProcess& Start(const std::string& settings = {}) {
        if (!settings.empty()) program_.WriteSettings(settings);
        ProgramProcess& process = program_.Start();
        main_ = process.WaitForMainWindow();
        EXPECT_TRUE(main_) << "no main window; the program said:\n" << process.Stderr();
        return process;
    }

    // "_": the icon once the main window is unmapped and the icon is in the tray.
    std::optional<WindowId> ToTray(ProgramProcess& process) {
        EXPECT_FALSE(FindTrayIcon(process)) << "an icon in the tray while the window is shown";
        Click(*main_, kToTrayX, kToTrayY);
        if (!PollUntil([&] { return MapStateOf(*main_) == "IsUnMapped"; })) {
            ADD_FAILURE() << "the main window is still " << MapStateOf(*main_);
            return std::nullopt;
        }
        const std::optional<WindowId> icon = WaitForTrayIcon(process);
        EXPECT_TRUE(icon) << "no icon in the tray; the program said:\n" << process.Stderr();
        return icon;
    }

    TestDisplay display_;
    ProgramUnderTest program_;
    std::optional<WindowId> main_;
};

// Print while the main window is shown: `file` is written, and the window is unmapped once
// and mapped once, at the place it had.
inline void ExpectShotAroundHiddenWindow(TestDisplay& display, ProgramProcess& process, WindowId main,
                                         const std::string& file) {
    MapEvents events(display, main);
    const WindowGeometry before = GeometryOf(main);
    PressKey("Print");
    ASSERT_TRUE(WaitForCompleteFile(file)) << process.Stderr();
    EXPECT_TRUE(process.WaitForMainWindow()) << "the main window did not come back after the shot";
    EXPECT_EQ(events.Unmaps(), 1);
    EXPECT_EQ(events.Maps(), 1);
    const WindowGeometry after = GeometryOf(main);
    EXPECT_TRUE(after.x == before.x && after.y == before.y)
        << "the window came back at " << after.x << "," << after.y << " instead of " << before.x << "," << before.y;
}

// The two corners of an area on the open pick window, clicked as a user does.
inline void PickAreaWithTwoClicks(int x1, int y1, int x2, int y2) {
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x1), std::to_string(y1), "click", "1"});
    // Apart in time, so that the two clicks are not one double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    RunTool({"xdotool", "mousemove", "--sync", std::to_string(x2), std::to_string(y2), "click", "1"});
}

}  // namespace e2e
