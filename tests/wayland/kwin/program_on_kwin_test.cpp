// The whole program on the KWin rig: Print, pressed through KWin's fake input, reaches it
// through the GlobalShortcuts portal whether it waits in the tray (minimised here: the rig has
// no tray host) or shows its window; window mode takes the active window with its frame, and
// "Incluir ponteiro" has KWin draw the pointer in.
#include "known_window.h"
#include "platform/wayland/kwin_screenshot.h"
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

    void StartWith(const char* mode, bool inTray, bool withPointer = false) {
        program_.WriteSettings(program_.ShotSettings(mode, inTray, withPointer));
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

// The screen as KWin shows it, with or without the pointer.
QImage ScreenByKWin(bool withPointer) {
    std::optional<WindowPicture> picture;
    KWinScreenshot().CaptureScreen(QGuiApplication::primaryScreen()->name(),
                                   {.includeDecoration = false, .includeCursor = withPointer},
                                   [&](const WindowPicture& p) { picture = p; });
    (void)QTest::qWaitFor([&] { return picture.has_value(); }, 10000);
    return picture ? picture->image.convertToFormat(QImage::Format_RGB32) : QImage();
}

// Where two pictures of one size differ.
QRect DifferingArea(const QImage& a, const QImage& b) {
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(ProgramOnKWin, PrintWithTheWindowShownTakesTheScreenWithThePointer) {
    const QImage withoutPointer = ScreenByKWin(false);
    const QImage pointerDrawn = ScreenByKWin(true);
    const QRect pointer = DifferingArea(withoutPointer, pointerDrawn);
    ASSERT_FALSE(pointer.isEmpty()) << "KWin draws no pointer here";

    StartWith("Full", /*inTray=*/false, /*withPointer=*/true);
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    const QImage shot = program_.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << program_.Output();
    ASSERT_EQ(shot.size(), withoutPointer.size());
    // The program's own window is gone from the shot; the pointer is where KWin draws it.
    EXPECT_EQ(DifferingArea(withoutPointer, shot.convertToFormat(QImage::Format_RGB32)), pointer);
    EXPECT_TRUE(program_.Running());
}

}  // namespace
}  // namespace wayland_rig
