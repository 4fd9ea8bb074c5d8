// The Print Screen hot key of the real program, pressed on the rig's keyboard through XTest:
// it works from another program's window and with a lock key lit, not with a modifier held;
// a press while a shot waits in the area pick asks for nothing; and a key already held by
// another client (a window manager's own binding, say) leaves the program running with a
// notice, and is the program's once the other client lets it go, with no restart.
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

const char* const kPickTitle = "Selecione a área da tela";

int ShotFiles(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().starts_with("shot");
    return count;
}

using HotKeyTest = ProgramOnRigTest;

// Whether `window` keeps the focus a while: a window manager that gives it to a window just
// mapped does so at once.
bool KeepsTheFocus(WindowId window) {
    return !PollUntil([&] { return ActiveWindow() != window || FocusWindow() != window; }, std::chrono::seconds(1));
}

TEST_F(HotKeyTest, PrintInAnotherProgramsWindowTakesAShotAroundWhichTheMainWindowHidesAndLeavesTheFocusThere) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    const xcb_window_t other = display_.CreateWindow({200, 150, 600, 450}, 0, "Another program", false);
    display_.Map(other);
    ASSERT_TRUE(ActivateWindow(other)) << "the other program's window did not become the active one";
    ASSERT_EQ(FocusWindow(), other);
    ExpectShotAroundHiddenWindow(display_, process, *main_, program_.Folder() + "shot0000.BMP");
    EXPECT_TRUE(KeepsTheFocus(other)) << "the main window took the focus: active " << ActiveWindow().value_or(0)
                                      << ", focus " << FocusWindow().value_or(0);
    display_.Destroy(other);
}

// The user pressed Print in our own window: it has the focus back after the shot.
TEST_F(HotKeyTest, PrintInTheMainWindowGivesItTheFocusBackAfterTheShot) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    const xcb_window_t other = display_.CreateWindow({200, 150, 600, 450}, 0, "Another program", false);
    display_.Map(other);
    ASSERT_TRUE(ActivateWindow(*main_));
    ExpectShotAroundHiddenWindow(display_, process, *main_, program_.Folder() + "shot0000.BMP");
    EXPECT_TRUE(PollUntil([&] { return ActiveWindow() == *main_; })) << "active " << ActiveWindow().value_or(0);
    display_.Destroy(other);
}

TEST_F(HotKeyTest, PrintWithAModifierHeldTakesNoShot) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    MapEvents mainWindow(display_, *main_);
    for (const char* keys : {"ctrl+Print", "alt+Print", "shift+Print", "super+Print"}) PressKey(keys);
    // Time for a wrong shot to show; the plain Print that follows proves the program was
    // listening all along (had one of them started a shot, there would be two files).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(ShotFiles(program_.Folder()), 0);
    EXPECT_EQ(mainWindow.Unmaps(), 0);

    PressKey("Print");
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    EXPECT_TRUE(process.WaitForMainWindow());
    EXPECT_EQ(ShotFiles(program_.Folder()), 1);
    EXPECT_EQ(mainWindow.Unmaps(), 1);
}

struct LockKeyCase {
    const char* key;
    std::uint16_t modifier;  // the bit it lights in the keyboard's state on the rig's keymap
};

class LitLockKey : public HotKeyTest, public testing::WithParamInterface<LockKeyCase> {
protected:
    void TearDown() override {
        // The rig's keyboard is shared by the tests that follow: put the lock out again.
        if (display_.ModifierState() & GetParam().modifier) PressKey(GetParam().key);
        EXPECT_FALSE(display_.ModifierState() & GetParam().modifier);
    }
};

TEST_P(LitLockKey, PrintStillTakesAShot) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    PressKey(GetParam().key);
    ASSERT_TRUE(PollUntil([&] { return (display_.ModifierState() & GetParam().modifier) != 0; }))
        << GetParam().key << " did not light";
    PressKey("Print");
    EXPECT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
}

INSTANTIATE_TEST_SUITE_P(E2e, LitLockKey,
                         testing::Values(LockKeyCase{"Num_Lock", XCB_MOD_MASK_2}, LockKeyCase{"Caps_Lock", XCB_MOD_MASK_LOCK}),
                         [](const testing::TestParamInfo<LockKeyCase>& info) {
                             return std::string(info.param.key).substr(0, std::string(info.param.key).find('_'));
                         });

TEST_F(HotKeyTest, PrintDuringTheAreaPickOfAShotStartsNoSecondShot) {
    ProgramProcess& process = Start("[Flags]\nBMP256=0\nBMPTrue=1\n[Config]\nFull=0\nCut=1\n");
    ASSERT_TRUE(main_);
    PressKey("Print");
    const std::optional<WindowId> pick = process.WaitForWindow(kPickTitle);
    ASSERT_TRUE(pick) << process.Stderr();
    PressKey("Print");
    PressKey("Print");
    PickAreaWithTwoClicks(300, 200, 100, 400);
    ASSERT_TRUE(process.WaitForWindowGone(*pick));
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();

    // A press kept for later would open the pick again once the shot is done.
    EXPECT_FALSE(PollUntil([&] { return process.FindWindow(kPickTitle).has_value(); }, std::chrono::seconds(1)))
        << "a Print pressed during the pick started a second shot";
    EXPECT_EQ(ShotFiles(program_.Folder()), 1);

    // The key is still ours: the next press starts the next shot.
    PressKey("Print");
    const std::optional<WindowId> nextPick = process.WaitForWindow(kPickTitle);
    ASSERT_TRUE(nextPick) << process.Stderr();
    PickAreaWithTwoClicks(10, 10, 30, 40);
    EXPECT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0001.BMP")) << process.Stderr();
    EXPECT_EQ(ShotFiles(program_.Folder()), 2);
}

// The notice of a key held elsewhere: a dialog with a Portuguese caption, answered with Enter.
void ExpectNoticeOfAKeyHeldElsewhere(ProgramProcess& process) {
    const std::optional<WindowId> box = process.WaitForWindow("Informação");
    ASSERT_TRUE(box) << "no notice; the program said:\n" << process.Stderr();
    EXPECT_NE(RunTool({"xprop", "-id", std::to_string(*box), "_NET_WM_WINDOW_TYPE"}).output.find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    PressKeyIn(*box, "Return");
    EXPECT_TRUE(process.WaitForWindowGone(*box));
    EXPECT_TRUE(process.Running()) << process.Stderr();
}

// Presses Print until `file` is written: the program takes a freed key on its own, a little
// later.
bool PressPrintUntilWritten(const std::string& file) {
    return PollUntil([&] {
        PressKey("Print");
        return WaitForCompleteFile(file, std::chrono::seconds(1));
    });
}

TEST_F(HotKeyTest, PrintHeldByAnotherClientIsTakenOnceFreeAndTheProgramGoesOnMeanwhile) {
    const std::vector<xcb_keycode_t> keycodes = display_.PrintKeycodes();
    for (xcb_keycode_t keycode : keycodes)
        ASSERT_TRUE(display_.GrabKey(keycode, 0)) << "Print is held already: is another instance still running?";

    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    ExpectNoticeOfAKeyHeldElsewhere(process);
    for (xcb_keycode_t keycode : keycodes) display_.UngrabKey(keycode, 0);
    ASSERT_TRUE(PressPrintUntilWritten(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    EXPECT_TRUE(process.WaitForMainWindow());

    process.Close(*main_);
    EXPECT_EQ(process.WaitForExit(), 0) << process.Stderr();
    EXPECT_TRUE(std::filesystem::exists(program_.SettingsPath())) << "the settings were not written at the end";
}

// On the rig whose openbox binds Print itself, as a desktop's screenshot tool does.
using PrintHeldByWindowManager = ProgramOnRigTest;

TEST_F(PrintHeldByWindowManager, ProgramRunsOnTakesShotsOnRequestAndTakesPrintOnceTheBindingGoes) {
    const char* config = std::getenv("PICTAVAN_RIG_OPENBOX_CONFIG");
    const char* withoutPrint = std::getenv("PICTAVAN_RIG_OPENBOX_CONFIG_NO_PRINT");
    ASSERT_TRUE(config && withoutPrint) << "run on the rig with --wm-print";
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    ExpectNoticeOfAKeyHeldElsewhere(process);

    const ToolResult shot = RunTool({program_.ProgramPath(), "--shot"});
    EXPECT_EQ(shot.status, 0) << shot.output;
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();

    std::filesystem::copy_file(withoutPrint, config, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(RunTool({"openbox", "--reconfigure"}).status, 0);
    ASSERT_TRUE(PressPrintUntilWritten(program_.Folder() + "shot0001.BMP")) << process.Stderr();
    EXPECT_TRUE(process.Running());
}

}  // namespace
}  // namespace e2e
