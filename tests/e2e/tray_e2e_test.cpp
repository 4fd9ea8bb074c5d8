// The trips of the real program's main window to the tray and back, with the real tray host
// of the rig (trayer) and real clicks: the "_" panel, a shot in the tray, the icon's left
// click and its menu. Without a tray host (a rig started with --no-tray) the window goes to
// the task bar instead and comes back from there.
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>

namespace e2e {
namespace {


class TrayTest : public ProgramOnRigTest {
protected:
    void SetUp() override { ASSERT_TRUE(TrayHostRunning(display_)) << "this rig has no tray host"; }

    std::optional<WindowId> OpenMenu(ProgramProcess& process, WindowId icon) {
        Click(icon, kIconX, kIconY, 3);
        const std::optional<WindowId> menu = WaitForPopupMenu(process);
        EXPECT_TRUE(menu) << "no menu on a right click; the program said:\n" << process.Stderr();
        return menu;
    }
};

TEST_F(TrayTest, TheUnderscorePanelSendsTheWindowToTheTrayAndALeftPressOnTheIconBringsItBack) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    const WindowGeometry shown = GeometryOf(*main_);
    const std::optional<WindowId> icon = ToTray(process);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(process.FindWindow("Orvik Pictavan")) << "a window titled as the main window is still shown";

    // Back at the press already, before the button is let go.
    RunTool({"xdotool", "mousemove", "--window", std::to_string(*icon), std::to_string(kIconX), std::to_string(kIconY),
             "mousedown", "1"});
    const bool backWhilePressed = process.WaitForMainWindow().has_value();
    RunTool({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(backWhilePressed || process.WaitForMainWindow()) << process.Stderr();
    EXPECT_TRUE(backWhilePressed) << "the window came back only when the button was let go";
    EXPECT_TRUE(PollUntil([&] { return !FindTrayIcon(process); })) << "the icon stayed in the tray";
    const WindowGeometry back = GeometryOf(*main_);
    EXPECT_EQ(back.x, shown.x);
    EXPECT_EQ(back.y, shown.y);

    // Shown again: a shot hides the window for its duration and shows it afterwards.
    ExpectShotAroundHiddenWindow(display_, process, *main_, program_.Folder() + "shot0000.BMP");
}

TEST_F(TrayTest, AShotInTheTrayLeavesTheWindowHiddenAndCancelarChangesNothing) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    MapEvents mainWindow(display_, *main_);
    const std::optional<WindowId> icon = ToTray(process);
    ASSERT_TRUE(icon);

    PressKey("Print");
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    // The menu opens only once the shot's handler has returned, so every change that the
    // shot made to the window has reached the server by then.
    const std::optional<WindowId> menu = OpenMenu(process, *icon);
    ASSERT_TRUE(menu);
    EXPECT_EQ(mainWindow.Maps(), 0) << "the window was shown during or after the shot in the tray";
    EXPECT_EQ(MapStateOf(*main_), "IsUnMapped");
    // The menu opens at the cursor, shifted as far as the screen's edge asks.
    const WindowGeometry menuPlace = GeometryOf(*menu);
    const WindowGeometry iconPlace = GeometryOf(*icon);
    EXPECT_TRUE(menuPlace.Contains(iconPlace.x + kIconX, menuPlace.y)) << menuPlace.x << "," << menuPlace.y;
    EXPECT_EQ(menuPlace.y, iconPlace.y + kIconY);

    ChooseFromMenu(*menu, TrayMenuItem::Cancelar);
    EXPECT_TRUE(process.WaitForWindowGone(*menu)) << "the menu stayed open";
    EXPECT_TRUE(process.Running());
    EXPECT_EQ(MapStateOf(*main_), "IsUnMapped");
    EXPECT_EQ(FindTrayIcon(process), icon);
    EXPECT_FALSE(std::filesystem::exists(program_.SettingsPath()));
    EXPECT_EQ(mainWindow.Maps(), 0);

    const std::optional<WindowId> again = OpenMenu(process, *icon);
    ASSERT_TRUE(again);
    ChooseFromMenu(*again, TrayMenuItem::Restaurar);
    EXPECT_TRUE(process.WaitForMainWindow()) << "\"&Restaurar\" did not bring the window back";
    EXPECT_TRUE(PollUntil([&] { return !FindTrayIcon(process); })) << "the icon stayed in the tray";
}

TEST_F(TrayTest, FecharInTheIconsMenuWritesTheSettingsAndEndsTheProgram) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    const WindowGeometry shown = GeometryOf(*main_);
    const std::optional<WindowId> icon = ToTray(process);
    ASSERT_TRUE(icon);
    const std::optional<WindowId> menu = OpenMenu(process, *icon);
    ASSERT_TRUE(menu);

    ChooseFromMenu(*menu, TrayMenuItem::Fechar);
    EXPECT_EQ(process.WaitForExit(), 0) << process.Stderr();
    const std::string settings = program_.ReadSettings();
    // The position of the window even though it was hidden in the tray.
    EXPECT_EQ(settings.rfind("[PosWin]\nX=" + std::to_string(shown.x) + "\nY=" + std::to_string(shown.y) + "\n", 0), 0u)
        << settings;
    EXPECT_NE(settings.find("\nIntervalo=0"), std::string::npos) << settings;
}

// Runs on a rig without a tray host only (tests/e2e/with-rig.sh --no-tray).
class NoTrayHost : public ProgramOnRigTest {
protected:
    void SetUp() override {
        if (TrayHostRunning(display_)) GTEST_SKIP() << "needs a rig without a tray host (--no-tray)";
    }
};

TEST_F(NoTrayHost, TheWindowGoesToTheTaskBarAndComesBackOutOfTheTray) {
    ProgramProcess& process = Start();
    const std::optional<WindowId> main = main_;
    ASSERT_TRUE(main);

    Click(*main, kToTrayX, kToTrayY);
    EXPECT_TRUE(PollUntil([&] { return Iconified(*main); })) << "the window was not minimised";
    EXPECT_TRUE(process.WaitForWindowGone(*main));
    EXPECT_FALSE(FindTrayIcon(process));

    RunTool({"xdotool", "windowactivate", std::to_string(*main)});
    ASSERT_TRUE(process.WaitForMainWindow()) << "activating the minimised window did not bring it back";
    EXPECT_TRUE(PollUntil([&] { return !Iconified(*main); }));

    // Out of the tray: a shot hides the window for its duration and shows it afterwards,
    // and does not minimise it again.
    ExpectShotAroundHiddenWindow(display_, process, *main, program_.Folder() + "shot0000.BMP");
    EXPECT_FALSE(Iconified(*main));

    process.Close(*main);
    EXPECT_EQ(process.WaitForExit(), 0) << process.Stderr();
}

// Whether the window manager lists `window` among the windows it manages (_NET_CLIENT_LIST),
// as task bars read them.
bool ManagedByTheWindowManager(WindowId window) {
    std::ostringstream hex;
    hex << "0x" << std::hex << window;
    std::istringstream list(RunTool({"xprop", "-root", "_NET_CLIENT_LIST"}).output);
    for (std::string word; list >> word;)
        if (word == hex.str() || word == hex.str() + ",") return true;
    return false;
}

// A session starts its autostart entries before its panel: the window waits minimised in the
// task bar (managed by the window manager, iconic), and moves to the tray once one comes.
TEST_F(NoTrayHost, AStartIntoTheTrayBeforeAnyTrayHostTakesTheTrayThatComesLater) {
    program_.WriteSettings("[Config]\nTray=1\n");
    ProgramProcess& process = program_.Start();
    std::optional<WindowId> main;
    ASSERT_TRUE(PollUntil([&] {
        const ToolResult found =
            RunTool({"xdotool", "search", "--pid", std::to_string(process.Pid()), "--name", "^Orvik Pictavan$"});
        std::istringstream windows(found.output);
        for (WindowId window; windows >> window;)
            if (Iconified(window)) main = window;
        return main.has_value();
    })) << "no minimised main window in the task bar; the program said:\n" << process.Stderr();
    EXPECT_TRUE(ManagedByTheWindowManager(*main)) << "the window manager does not list the window";

    std::this_thread::sleep_for(std::chrono::seconds(3));  // the panel comes late
    ProgramProcess& trayer = program_.StartCommand({"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                                    "request", "--height", "24", "--SetDockType", "true",
                                                    "--transparent", "false"});
    ASSERT_TRUE(PollUntil([&] { return TrayHostRunning(display_); })) << trayer.Stderr();
    const std::optional<WindowId> icon = WaitForTrayIcon(process);
    ASSERT_TRUE(icon) << "no icon in the tray that came later; the program said:\n" << process.Stderr();
    EXPECT_TRUE(PollUntil([&] { return MapStateOf(*main) == "IsUnMapped"; })) << "the window stayed in the task bar";

    Click(*icon, kIconX, kIconY);
    EXPECT_TRUE(process.WaitForMainWindow()) << "a click on the icon did not bring the window back";
    EXPECT_TRUE(PollUntil([&] { return !Iconified(*main); }));
    EXPECT_TRUE(PollUntil([&] { return !FindTrayIcon(process); }));
}

}  // namespace
}  // namespace e2e
