// The whole program on the KWin rig: Print, pressed through KWin's fake input, reaches it
// through the GlobalShortcuts portal whether it waits in the tray (minimised here: the rig has
// no tray host) or shows its window, and window mode takes the active window with its frame.
#include "known_window.h"
#include "kwin_rig_support.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace wayland_rig {
namespace {

// The program's log line once the desktop bound the key.
bool PrintBound(ProgramCopy& program) {
    return program.Output().find("Print key through the GlobalShortcuts portal: Print") != std::string::npos;
}

class ProgramOnKWin : public testing::Test {
protected:
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    void StartWith(const char* mode, bool inTray) {
        program_.WriteSettings(program_.ShotSettings(mode, inTray));
        program_.Start();
        ASSERT_TRUE(PollUntil([&] { return PrintBound(program_); })) << "Print not bound:\n" << program_.Output();
    }

    // The known window active, as the program's own window came and went.
    bool ActivateKnownWindow() {
        return PollUntil([&] {
            window_.requestActivate();
            QTest::qWait(50);
            return QGuiApplication::focusWindow() == &window_;
        });
    }

    KnownWindow window_;
    ProgramCopy program_;
};

TEST_F(ProgramOnKWin, PrintInTheTrayTakesTheActiveWindowWithItsFrame) {
    StartWith("Window", /*inTray=*/true);
    ASSERT_TRUE(ActivateKnownWindow());
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    const QImage shot = program_.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << program_.Output();

    const std::optional<QPoint> at = FindKnownPicture(shot);
    ASSERT_TRUE(at.has_value()) << "the window's pixels, exact";
    EXPECT_GE(at->y(), 20) << "a title bar above";
    EXPECT_EQ(shot.height(), at->y() + kKnownHeight) << "nothing below the window but its frame";
    EXPECT_LE(shot.width() - kKnownWidth, 2 * 8) << "at most a thin border on the sides, no shadow";
    EXPECT_TRUE(program_.Running());
}

TEST_F(ProgramOnKWin, PrintWithTheWindowShownTakesTheScreen) {
    StartWith("Full", /*inTray=*/false);
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    const QImage shot = program_.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << program_.Output();
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    EXPECT_TRUE(FindKnownPicture(shot).has_value()) << "the known window is not in the shot";
    EXPECT_TRUE(program_.Running());
}

}  // namespace
}  // namespace wayland_rig
