// The sway rig itself and the Screenshot portal on it: the compositor shows the known
// background pixel for pixel, the portal's picture through our client is exact, the
// virtual pointer clicks where it is told, Print reaches sway's binding, and a hidden window
// is off the screen once the compositor has caught up.
#include "known_background.h"
#include "platform/wayland/compositor_sync.h"
#include "platform/wayland/output/output_cut.h"
#include "platform/wayland/portal/screenshot_portal.h"
#include "rig_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace wayland_rig {
namespace {

// The portal's answer, waited for with the event loop running.
DesktopPicture TakeThroughPortal() {
    ScreenshotPortal portal;
    std::optional<DesktopPicture> answer;
    portal.Take([&](const DesktopPicture& picture) { answer = picture; });
    PollUntil([&] { return answer.has_value(); });
    return answer.value_or(DesktopPicture{{}, QStringLiteral("no answer from the client")});
}

OutputLayout LayoutOfScreens() {
    OutputLayout layout;
    for (const QScreen* screen : QGuiApplication::screens()) layout.outputs.append(screen->geometry());
    layout.primary = QGuiApplication::primaryScreen()->geometry();
    return layout;
}

TEST(SwayRig, GrimShowsTheKnownBackgroundExactly) {
    std::optional<std::string> difference = "no picture yet";
    // swaybg draws a moment after the rig is up.
    PollUntil([&] { return !(difference = FirstDifference(GrimPicture(), kCompareArea)); });
    EXPECT_FALSE(difference) << *difference;
}

TEST(SwayRig, TheScreenshotPortalGivesTheExactPixelsAndLeavesNoFile) {
    ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "background not shown";
    QElapsedTimer clock;
    clock.start();
    const DesktopPicture picture = TakeThroughPortal();
    std::printf("Screenshot portal call, file read: %lld ms\n", static_cast<long long>(clock.elapsed()));
    ASSERT_EQ(picture.failure.toStdString(), "");

    const QImage primary = CutOutPrimaryOutput(picture.image, LayoutOfScreens());
    ASSERT_EQ(primary.size(), QSize(kOutputWidth, kOutputHeight));
    const auto difference = FirstDifference(primary, kCompareArea);
    EXPECT_FALSE(difference) << *difference;
    // The wlr backend writes every shot to this one file; it was made for us and is gone.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/out.png")));
}

TEST(SwayRig, TheCutOutOutputIsThePrimaryOneOfTwo) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "the rig has one output (run with --outputs 2)";
    const DesktopPicture picture = TakeThroughPortal();
    ASSERT_EQ(picture.failure.toStdString(), "");
    EXPECT_EQ(picture.image.width(), kOutputWidth * QGuiApplication::screens().size());
    const QImage primary = CutOutPrimaryOutput(picture.image, LayoutOfScreens());
    ASSERT_EQ(primary.size(), QSize(kOutputWidth, kOutputHeight));
    const auto difference = FirstDifference(primary, kCompareArea);
    EXPECT_FALSE(difference) << *difference;
}

// A full-screen window that notes where each press lands, in its own (logical) pixels.
class PressRecorder : public QWidget {
public:
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
};

TEST(SwayRig, TheVirtualPointerClicksWhereItIsTold) {
    PressRecorder window;
    window.showFullScreen();
    ASSERT_TRUE(PollUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    ASSERT_TRUE(Pointer({"move", "123", "456", "click", "left", "move", "1900", "1070", "click", "right"}));
    ASSERT_TRUE(PollUntil([&] { return window.presses.size() >= 2; }));
    EXPECT_EQ(window.presses[0], QPoint(123, 456));
    EXPECT_EQ(window.presses[1], QPoint(1900, 1070));
}

// Hiding only queues the unmap in the toolkit; a grab made right after the wait, with no event
// handled in between, no longer shows the window.
TEST(SwayRig, AHiddenWindowIsOffTheScreenOnceTheCompositorCaughtUp) {
    constexpr QRgb kCover = 0x336699;
    QWidget cover;
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(kCover));
    cover.setPalette(palette);
    cover.showFullScreen();
    ASSERT_TRUE(PollUntil([] {
        const QImage screen = GrimPicture();
        return !screen.isNull() && (screen.pixel(kOutputWidth / 2, kOutputHeight / 2) & 0xFFFFFFu) == kCover;
    })) << "the window did not show";

    cover.hide();
    WaitUntilCompositorCaughtUp();
    const auto difference = FirstDifference(GrimPicture(), kCompareArea);
    EXPECT_FALSE(difference) << "the window is still on the screen: " << *difference;
}

// The rig runs with --print-command 'touch $XDG_RUNTIME_DIR/print-pressed'.
TEST(SwayRig, PrintRunsTheBoundCommand) {
    const QString marker = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/print-pressed");
    QFile::remove(marker);
    ASSERT_EQ(RunTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Print")}).status, 0);
    EXPECT_TRUE(PollUntil([&] { return QFile::exists(marker); })) << "Print did not run the bound command";
}

}  // namespace
}  // namespace wayland_rig
