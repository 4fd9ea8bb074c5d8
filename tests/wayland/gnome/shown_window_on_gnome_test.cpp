// Print with the main window shown on the GNOME Shell 48 rig: the window is in none of the
// shots, whether the shell animates windows or not; and where the keyboard focus ends.
#include "gnome_shell.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace gnome_rig {
namespace {

using wayland_rig::PollUntil;
using wayland_rig::ProgramCopy;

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
        empty_ = ShellPicture();
        ASSERT_FALSE(empty_.isNull());
        // The kept grant of the screen cast: GNOME's "Share Screen" dialog, which a program with
        // its window shown asks for, would come into the shots.
        program_.WriteSettings(program_.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, "BMPTrue") +
                               "PermissaoCaptura=" + QByteArray(kCastToken) + "\r\n");
        program_.Start();
        ASSERT_TRUE(PollUntil(MainWindowShowing)) << program_.Output();
        // Print is bound once the portal has answered.
        ASSERT_TRUE(PollUntil([&] { return program_.Output().find("GlobalShortcuts portal: Press Print") != std::string::npos; }))
            << program_.Output();
    }

    void ExpectNotInTenShots();

    QImage empty_;  // the screen before the program started
    ProgramCopy program_;
};

// The shell animates windows as on a machine with a GPU, for as long as it lives: drawn in
// software, as on the rig, it leaves animations out.
class ShellAnimations {
public:
    ShellAnimations() {
        inhibited_ = ShellEval(QStringLiteral("imports.gi.St.Settings.get().enable_animations")) == QStringLiteral("false");
        if (inhibited_) ShellEval(QStringLiteral("imports.gi.St.Settings.get().uninhibit_animations()"));
    }
    ~ShellAnimations() {
        if (inhibited_) ShellEval(QStringLiteral("imports.gi.St.Settings.get().inhibit_animations()"));
    }
    bool On() const {
        return ShellEval(QStringLiteral("imports.gi.St.Settings.get().enable_animations")) == QStringLiteral("true");
    }

private:
    bool inhibited_ = false;
};

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken.
TEST_F(ShownWindowOnGnome, IsInNoneOfTenShotsWhileTheShellAnimatesWindows) {
    const ShellAnimations animations;
    ASSERT_TRUE(animations.On());
    ExpectNotInTenShots();
}

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken.
TEST_F(ShownWindowOnGnome, IsInNoneOfTenShots) { ExpectNotInTenShots(); }

void ShownWindowOnGnome::ExpectNotInTenShots() {
    const std::optional<QRect> frame = WindowFrame(kMainTitle);
    ASSERT_TRUE(frame.has_value());
    const QRect compared = frame->intersected(QRect(0, kTopBarHeight, 1920, 1080 - kTopBarHeight));
    ASSERT_FALSE(compared.isEmpty());
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_TRUE(PollUntil([&] { return WindowFrame(kMainTitle) == frame; })) << "the window moved";
        ASSERT_TRUE(PollUntil([&] { return !FirstDifference(empty_, ShellPicture(), compared).empty(); }))
            << "the window does not show";
        ASSERT_TRUE(PressKey(kPrint));
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        const QImage shot = program_.WaitForShot(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1920, 1080)) << program_.Output();
        EXPECT_EQ(FirstDifference(empty_, shot, compared), "") << "the window's place differs from the screen without it";
        ASSERT_TRUE(PollUntil(MainWindowShowing)) << "the window did not come back";
    }
}

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken. The focus
// after the shot, when another program's window (one of this test process, placed clear of
// ours) had it: mutter focuses every window it maps, so ours stays mapped, drawn invisible.
TEST_F(ShownWindowOnGnome, TheFocusStaysOnTheOtherWindowAndTheShotHoldsNoneOfOurs) {
    const std::optional<QRect> frame = WindowFrame(kMainTitle);
    ASSERT_TRUE(frame.has_value());
    QWidget other;
    other.setWindowTitle(kOtherTitle);
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kOtherTitle); }));
    ASSERT_TRUE(ActivateWindow(kOtherTitle));
    ASSERT_TRUE(PollUntil([] { return FocusedTitle() == kOtherTitle; }));
    // Moved clear of ours, its shadow too. The shell places a new window once it is drawn: one
    // moved before that goes back.
    const QPoint away(frame->right() + 80 < 1920 - 300 ? frame->right() + 80 : 40, 1080 - 200 - 60);
    const auto movedAway = [&] { return WindowFrame(kOtherTitle).value_or(QRect()).topLeft() == away; };
    ASSERT_TRUE(PollUntil([&] {
        if (!movedAway()) MoveWindow(kOtherTitle, away);
        PollUntil([] { return false; }, std::chrono::milliseconds(300));
        return movedAway();
    }));
    const QRect compared = frame->intersected(QRect(0, kTopBarHeight, 1920, 1080 - kTopBarHeight));
    const QRect otherPlace = WindowFrame(kOtherTitle).value_or(QRect()).adjusted(-60, -60, 60, 60);
    ASSERT_FALSE(otherPlace.intersects(compared))
        << "the other window could not be moved clear of ours: " << otherPlace.x() << "," << otherPlace.y() << " beside "
        << compared.x() << "," << compared.y() << " " << compared.width() << "x" << compared.height();
    QImage before;
    ASSERT_TRUE(PollUntil([&] {
        before = ShellPicture();
        return !FirstDifference(empty_, before, compared).empty();
    })) << "the window does not show";

    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_TRUE(PressKey(kPrint));
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        const QImage shot = program_.WaitForShot(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1920, 1080)) << program_.Output();
        EXPECT_EQ(FirstDifference(empty_, shot, compared), "") << "the window's place differs from the screen without it";
        // Drawn again, its title bar and lower edge as they were (the preview and the count
        // of shots change).
        const QRect titleBar(compared.left(), compared.top(), compared.width(), 35);
        const QRect lowerEdge(compared.left(), compared.bottom() - 14, compared.width(), 15);
        EXPECT_TRUE(PollUntil([&] {
            const QImage now = ShellPicture();
            return FirstDifference(before, now, titleBar).empty() && FirstDifference(before, now, lowerEdge).empty();
        })) << "the window is not drawn back";
        PollUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_EQ(FocusedTitle().value_or(QStringLiteral("?")).toStdString(), kOtherTitle.toStdString());
    }
}

}  // namespace
}  // namespace gnome_rig
