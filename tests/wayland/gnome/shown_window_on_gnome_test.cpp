// Print with the main window shown on the GNOME Shell 48 rig: the window is in none of the
// shots, and where the keyboard focus ends after each.
#include "gnome_shell.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace gnome_rig {
namespace {

using wayland_rig::PollUntil;
using wayland_rig::ProgramCopy;

const QString kMainTitle = QStringLiteral("Orvik Pictavan");
const QString kOtherTitle = QStringLiteral("janela de outro programa");
// The top bar changes by itself (the clock, the indicator of the key's RemoteDesktop session).
constexpr int kTopBarHeight = 32;

bool MainWindowShowing() {
    const std::optional<ShellWindow> window = FindWindow(kMainTitle);
    return window && window->showing && !window->minimised;
}

// The first pixel within `area` where two pictures of one size differ, as "x,y"; empty when
// none does.
std::string FirstDifference(const QImage& a, const QImage& b, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((a.pixel(x, y) & 0xffffffu) != (b.pixel(x, y) & 0xffffffu))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

// The program with its window shown.
class ShownWindowOnGnome : public testing::Test {
protected:
    void SetUp() override {
        program_.WriteSettings(program_.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, "BMPTrue"));
        program_.Start();
        ASSERT_TRUE(PollUntil(MainWindowShowing)) << program_.Output();
        // Print is bound once the portal has answered.
        ASSERT_TRUE(PollUntil([&] { return program_.Output().find("GlobalShortcuts portal: Press Print") != std::string::npos; }))
            << program_.Output();
    }

    ProgramCopy program_;
};

// Rig: --bind-print --free-print --grant-screenshot.
TEST_F(ShownWindowOnGnome, IsInNoneOfTenShots) {
    const std::optional<QRect> frame = WindowFrame(kMainTitle);
    ASSERT_TRUE(frame.has_value());
    const QRect compared = frame->intersected(QRect(0, kTopBarHeight, 1920, 1080 - kTopBarHeight));
    ASSERT_FALSE(compared.isEmpty());
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_TRUE(PollUntil([&] { return WindowFrame(kMainTitle) == frame; })) << "the window moved";
        // What the screen shows where the window is, with the window hidden by the shell.
        ASSERT_TRUE(ShellEval(QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === '%1')"
                                             ".get_compositor_private().hide()")
                                  .arg(kMainTitle)));
        const QImage without = ShellPicture();
        ASSERT_TRUE(ShellEval(QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === '%1')"
                                             ".get_compositor_private().show()")
                                  .arg(kMainTitle)));
        ASSERT_FALSE(without.isNull());
        ASSERT_FALSE(FirstDifference(without, ShellPicture(), compared).empty()) << "the window does not show";

        ASSERT_TRUE(PressKey(kPrint));
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        const QImage shot = program_.WaitForShot(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1920, 1080)) << program_.Output();
        EXPECT_EQ(FirstDifference(without, shot, compared), "") << "the window's place differs from the screen without it";
        ASSERT_TRUE(PollUntil(MainWindowShowing)) << "the window did not come back";
    }
}

// Rig: --bind-print --free-print --grant-screenshot. Where the focus rests after the shot,
// when another program's window (one of this test process) had it.
TEST_F(ShownWindowOnGnome, TheFocusAfterTheShotWhenAnotherWindowHadIt) {
    QWidget other;
    other.setWindowTitle(kOtherTitle);
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kOtherTitle); }));
    ASSERT_TRUE(ActivateWindow(kOtherTitle));
    ASSERT_TRUE(PollUntil([] { return FocusedTitle() == kOtherTitle; }));
    ASSERT_TRUE(PressKey(kPrint));
    ASSERT_FALSE(program_.WaitForShot(QStringLiteral("shot0000.BMP")).isNull()) << program_.Output();
    ASSERT_TRUE(PollUntil(MainWindowShowing)) << "the window did not come back";
    PollUntil([] { return false; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(FocusedTitle().value_or(QStringLiteral("?")).toStdString(), kOtherTitle.toStdString());
}

}  // namespace
}  // namespace gnome_rig
