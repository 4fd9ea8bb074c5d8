// Window mode on the sway rig: the whole program takes the focused window, title bar and
// borders included, with the exact pixels sway shows there.
#include "known_window.h"
#include "program_copy.h"
#include "rig_support.h"

#include <gtest/gtest.h>

namespace wayland_rig {
namespace {

constexpr int kBorder = 3;

bool SwayCommand(const QString& command) { return RunTool(QStringLiteral("swaymsg"), {command}).status == 0; }

// What lies just outside `frame`: one pixel wide on each side.
QList<QRect> RingAround(const QRect& frame) {
    const QRect outer = frame.adjusted(-1, -1, 1, 1);
    return {QRect(outer.left(), outer.top(), outer.width(), 1), QRect(outer.left(), outer.bottom(), outer.width(), 1),
            QRect(outer.left(), outer.top(), 1, outer.height()), QRect(outer.right(), outer.top(), 1, outer.height())};
}

TEST(WindowModeOnSway, TheShotIsTheFocusedWindowWithItsTitleBarAndBorders) {
    ASSERT_TRUE(SwayCommand(
        QStringLiteral("for_window [title=\"janela conhecida\"] \"floating enable, border normal %1\"").arg(kBorder)));
    KnownWindow window;
    window.show();
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Window", /*inTray=*/true));
    program.Start();
    // The program's window comes and goes to the tray; the known window gets the focus back.
    ASSERT_TRUE(PollUntil(
        [] { return !TrayItems().isEmpty() && !WindowTitles().contains(QStringLiteral("Orvik Pictavan")); }))
        << program.Output();
    ASSERT_TRUE(SwayCommand(QStringLiteral("[title=\"janela conhecida\"] focus")));
    QImage screen;
    std::optional<QPoint> content;
    ASSERT_TRUE(PollUntil([&] {
        screen = GrimPicture();
        content = FindKnownPicture(screen);
        return content.has_value();
    })) << "the known window does not show";

    ASSERT_EQ(program.RunAgain({QStringLiteral("--shot")}), 0) << program.Output();
    const QImage shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << program.Output();

    const std::optional<QPoint> inShot = FindKnownPicture(shot);
    ASSERT_TRUE(inShot.has_value()) << "the window's pixels are not in the shot, exact";
    EXPECT_EQ(inShot->x(), kBorder) << "a border on the left";
    EXPECT_GT(inShot->y(), kBorder) << "a title bar above";
    EXPECT_EQ(shot.size(), QSize(kKnownWidth + 2 * kBorder, inShot->y() + kKnownHeight + kBorder))
        << "a border on the right and below";
    const QRect frame(*content - *inShot, shot.size());
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), screen.copy(frame).convertToFormat(QImage::Format_RGB32))
        << "the shot differs from what sway shows there";
    for (const QRect& side : RingAround(frame))
        EXPECT_EQ(FirstDifference(screen, side), std::nullopt) << "the frame reaches beyond the shot";
}

}  // namespace
}  // namespace wayland_rig
