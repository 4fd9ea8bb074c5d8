// Window mode on the sway rig: the whole program takes the focused window, title bar and
// borders included, with the exact pixels sway shows there. The Hyprland path runs here too,
// against a stand-in hyprctl that tells the same window: no Hyprland runs on the rig.
#include "known_window.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

// A shot in window mode beside what sway showed.
struct WindowShot {
    QImage screen;  // grim's picture before the shot
    QPoint content;  // where the known window's content lies on it
    QImage shot;
};

// Shows the known window floating with sway's `border` (e.g. "border normal 3"), starts the
// program in window mode in the tray with `environment`, gives the window the focus and has
// the program take a shot; `beforeShot` hears where the content lies.
void TakeWindowShot(const QString& border, const QProcessEnvironment& environment,
                    const std::function<void(QPoint)>& beforeShot, WindowShot& result) {
    // The commands below are for this window, not for one of an earlier test still going.
    ASSERT_TRUE(PollUntil([] { return !WindowTitled(QStringLiteral("janela conhecida")); }));
    KnownWindow window;
    window.show();
    const QString known = QStringLiteral("[title=\"janela conhecida\"] ");
    ASSERT_TRUE(PollUntil([&] { return SwayCommand(known + QStringLiteral("floating enable, ") + border); }));
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Window", /*inTray=*/true));
    program.Start(environment);
    // The program's window comes and goes to the tray; the known window gets the focus back.
    ASSERT_TRUE(PollUntil(
        [] { return !TrayItems().isEmpty() && !WindowTitles().contains(QStringLiteral("Orvik Pictavan")); }))
        << program.Output();
    ASSERT_TRUE(SwayCommand(known + QStringLiteral("focus")));
    std::optional<QPoint> content;
    ASSERT_TRUE(PollUntil([&] {
        result.screen = GrimPicture();
        content = FindKnownPicture(result.screen);
        return content.has_value();
    })) << "the known window does not show";
    result.content = *content;
    beforeShot(result.content);

    ASSERT_EQ(program.RunAgain({QStringLiteral("--shot")}), 0) << program.Output();
    result.shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(result.shot.isNull()) << program.Output();
    EXPECT_TRUE(program.Running()) << program.Output();
}

// The shot is `frame` of the screen, pixel for pixel, and no more.
void ExpectTheFrame(const WindowShot& taken, const QRect& frame) {
    ASSERT_EQ(taken.shot.size(), frame.size());
    EXPECT_EQ(taken.shot.convertToFormat(QImage::Format_RGB32), taken.screen.copy(frame).convertToFormat(QImage::Format_RGB32))
        << "the shot differs from what sway shows there";
    for (const QRect& side : RingAround(frame))
        EXPECT_EQ(FirstDifference(taken.screen, side), std::nullopt) << "the frame reaches beyond the shot";
}

TEST(WindowModeOnSway, TheShotIsTheFocusedWindowWithItsTitleBarAndBorders) {
    WindowShot taken;
    TakeWindowShot(QStringLiteral("border normal %1").arg(kBorder), {}, [](QPoint) {}, taken);
    if (HasFatalFailure()) return;

    const std::optional<QPoint> inShot = FindKnownPicture(taken.shot);
    ASSERT_TRUE(inShot.has_value()) << "the window's pixels are not in the shot, exact";
    EXPECT_EQ(inShot->x(), kBorder) << "a border on the left";
    EXPECT_GT(inShot->y(), kBorder) << "a title bar above";
    EXPECT_EQ(taken.shot.size(), QSize(kKnownWidth + 2 * kBorder, inShot->y() + kKnownHeight + kBorder))
        << "a border on the right and below";
    ExpectTheFrame(taken, QRect(taken.content - *inShot, taken.shot.size()));
}

// hyprctl's answers for the known window where sway shows it: its box, a border of kBorder
// around it, one monitor at 0,0 at scale 1 (and another that the primary screen is not).
void WriteFakeHyprctl(const QString& folder, QPoint content) {
    QFile script(folder + QStringLiteral("/hyprctl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral(R"(#!/bin/sh
case "$2" in
activewindow) echo '{"address": "0x1", "mapped": true, "at": [%1, %2], "size": [%3, %4], "fullscreen": 0}' ;;
getoption) echo '{"option": "general:border_size", "int": %5, "set": true }' ;;
monitors) echo '[{"id": 0, "name": "HEADLESS-1", "x": 0, "y": 0, "scale": 1.00},
                 {"id": 1, "name": "DP-9", "x": -1280, "y": 0, "scale": 2.00}]' ;;
*) exit 1 ;;
esac
)")
                     .arg(content.x())
                     .arg(content.y())
                     .arg(kKnownWidth)
                     .arg(kKnownHeight)
                     .arg(kBorder)
                     .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST(WindowModeOnSway, OnHyprlandTheShotIsHyprctlsActiveWindowWithItsBorder) {
    QTemporaryDir fakes;
    ASSERT_TRUE(fakes.isValid());
    QProcessEnvironment hyprland;
    hyprland.insert(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE"), QStringLiteral("rig"));
    hyprland.insert(QStringLiteral("PATH"), fakes.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    WindowShot taken;
    // sway draws no border: a shot of sway's focused window would be the content alone.
    TakeWindowShot(QStringLiteral("border none"), hyprland, [&](QPoint content) { WriteFakeHyprctl(fakes.path(), content); }, taken);
    if (HasFatalFailure()) return;

    ExpectTheFrame(taken, QRect(taken.content, QSize(kKnownWidth, kKnownHeight)).adjusted(-kBorder, -kBorder, kBorder, kBorder));
}

}  // namespace
}  // namespace wayland_rig
