// The whole program on the KWin rig: Print, pressed through KWin's fake input, reaches it
// through the GlobalShortcuts portal whether it waits in the tray (minimised here: the rig has
// no tray host) or shows its window; window mode takes the active window with its frame, and
// "Incluir ponteiro" has KWin draw the pointer in. Timed shots come from KWin itself, once an
// interval, with no portal asked (so no dialog), whether the program sits in a real tray
// (waybar's) or, with no tray, waits minimised.
#include "decoded_shot.h"
#include "known_window.h"
#include "kwin_desktop.h"
#include "platform/wayland/kwin/kwin_close_animation.h"
#include "platform/wayland/kwin/kwin_focus_return.h"
#include "platform/wayland/kwin/kwin_screenshot.h"
#include "platform/wayland/kwin/kwin_script.h"
#include "kwin_rig_support.h"
#include "program_copy.h"
#include "rig_support.h"
#include "shot_comparison.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

constexpr int kIntervalMs = 2000;
const QString kMainTitle = QStringLiteral("Orvik Pictavan");
const QString kKnownTitle = QStringLiteral("janela conhecida");

bool MainWindowShown() {
    const std::optional<QStringList> shown = ShownWindows();
    return shown && !shown->filter(kMainTitle).isEmpty();
}

// The portal calls that may show the user a dialog.
QStringList PortalRules() {
    return {QStringLiteral("type='method_call',interface='org.freedesktop.portal.ScreenCast'"),
            QStringLiteral("type='method_call',interface='org.freedesktop.portal.Screenshot'")};
}

// Timed shots of the whole screen in the tray, the timer every two seconds.
class TimedShotsOnKWin : public ProgramOnKWin {
protected:
    void StartTimed() {
        ASSERT_TRUE(portalCalls_.Listening());
        program_.WriteSettings(program_.ShotSettings("Full", /*inTray=*/true) + "[Timer]\r\nTimer=1\r\nIntervalo=" +
                               QByteArray::number(kIntervalMs) + "\r\n");
        program_.Start();
    }

    // The first `count` shots once whole, each equal to the screen as KWin shows it (the
    // program's own window not in it) and holding the known window's pixels; the times
    // they were written, in milliseconds.
    std::vector<qint64> ExpectShotsOfTheScreen(int count) {
        std::vector<qint64> written;
        for (int n = 0; n < count; ++n) {
            const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
            const QImage whole = program_.WaitForShot(name);
            EXPECT_FALSE(whole.isNull()) << name.toStdString() << " did not come; the program said:\n" << program_.Output();
            if (whole.isNull()) return written;
            written.push_back(QFileInfo(program_.Folder() + name).lastModified().toMSecsSinceEpoch());
            const QImage screen = ScreenByKWin(false);
            const DecodedShot shot = DecodeShotFile((program_.Folder() + name).toStdString());
            EXPECT_TRUE(shot.error.empty()) << shot.error;
            EXPECT_EQ(shot.width, screen.width());
            if (!shot.error.empty() || shot.width != screen.width() || shot.height != screen.height()) continue;
            EXPECT_TRUE(e2e::HoldsPictureExactly(shot, {0, 0, screen.width(), screen.height()},
                                                 [&](std::int32_t x, std::int32_t y) { return screen.pixel(x, y) & 0xffffffu; }))
                << name.toStdString();
            EXPECT_TRUE(FindKnownPicture(whole).has_value()) << name.toStdString() << ": the known window, exact";
        }
        return written;
    }

    // No two shots within half an interval: one shot a tick.
    static void ExpectOnePerInterval(const std::vector<qint64>& written) {
        for (std::size_t n = 1; n < written.size(); ++n) {
            std::printf("[ figure ] shot %zu came %lld ms after the one before (interval %d ms)\n", n,
                        static_cast<long long>(written[n] - written[n - 1]), kIntervalMs);
            EXPECT_GE(written[n] - written[n - 1], kIntervalMs / 2) << "two shots in one interval";
        }
    }

    void ExpectNoPortalAsked() {
        EXPECT_EQ(portalCalls_.Output().count("method call"), 0) << "a portal was asked:\n" << portalCalls_.Output().toStdString();
    }

    BusWatch portalCalls_{PortalRules()};
};

TEST_F(TimedShotsOnKWin, InTheTrayTheyComeOncePerIntervalWithNoDialog) {
    TrayHost tray;
    ASSERT_TRUE(tray.Ready()) << "waybar gave no tray:\n" << tray.Output();
    StartTimed();
    ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << "no icon in the tray:\n" << program_.Output();
    ExpectOnePerInterval(ExpectShotsOfTheScreen(3));
    EXPECT_FALSE(MainWindowShown()) << "the window came out of the tray";
    ExpectNoPortalAsked();
    EXPECT_TRUE(program_.Running());
}

// Without a tray the window waits minimised, which Wayland does not report back to the
// program: the timer must run all the same, and stop once the window is brought back.
TEST_F(TimedShotsOnKWin, WithoutATrayTheyComeWhileTheWindowIsMinimisedAndStopWhenItIsBack) {
    ASSERT_TRUE(TrayItems().isEmpty() && !QSystemTrayIcon::isSystemTrayAvailable()) << "a tray is there";
    StartTimed();
    ExpectOnePerInterval(ExpectShotsOfTheScreen(2));
    EXPECT_FALSE(MainWindowShown()) << "the window is not minimised";
    ExpectNoPortalAsked();

    ASSERT_TRUE(RestoreFromTaskBar(kMainTitle));
    ASSERT_TRUE(PollUntil([] { return MainWindowShown(); })) << "the window did not come back";
    const int shotsAtReturn = int(QDir(program_.Folder()).entryList({QStringLiteral("shot*")}).size());
    QTest::qWait(2 * kIntervalMs + kIntervalMs / 2);
    EXPECT_EQ(int(QDir(program_.Folder()).entryList({QStringLiteral("shot*")}).size()), shotsAtReturn)
        << "the timer runs on with the window back" << program_.Output();
    EXPECT_TRUE(MainWindowShown());
}

// The keyboard focus after Print with the main window shown: KWin (the rig's focus stealing
// prevention off) activates a window it maps, yet the focus ends where it was before the
// shot, on another program's window (the known window) or on ours. The parameter: whether
// ours had it.
class FocusAfterShotOnKWin : public ProgramOnKWin, public testing::WithParamInterface<bool> {};

TEST_P(FocusAfterShotOnKWin, StaysOnTheWindowThatHadIt) {
    const bool ours = GetParam();
    StartWith("Full", /*inTray=*/false);
    ASSERT_TRUE(PollUntil([] { return MainWindowShown(); })) << program_.Output();
    // A window's own request is refused while another program's window is active: KWin is
    // told, as a click on its task bar entry would.
    const QString focused = ours ? kMainTitle : kKnownTitle;
    ASSERT_TRUE(RestoreFromTaskBar(focused));
    ASSERT_TRUE(PollUntil([&] { return ActiveWindowTitle().value_or(QString()).startsWith(focused); }))
        << "active before the shot: " << ActiveWindowTitle().value_or(QStringLiteral("?")).toStdString();

    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    ASSERT_FALSE(program_.WaitForShot(QStringLiteral("shot0000.BMP")).isNull()) << program_.Output();
    ASSERT_TRUE(PollUntil([] { return MainWindowShown(); })) << "the window did not come back; the program said:\n"
                                                             << program_.Output() << "KWin shows: "
                                                             << ShownWindows().value_or(QStringList()).join(", ").toStdString();
    // The focus may pass through our window while it maps; where it rests is what counts.
    QTest::qWait(2000);
    EXPECT_TRUE(ActiveWindowTitle().value_or(QString()).startsWith(focused))
        << "active after the shot: " << ActiveWindowTitle().value_or(QStringLiteral("?")).toStdString()
        << "; the program said:\n" << program_.Output();
    EXPECT_EQ(QGuiApplication::focusWindow() == &window_, !ours) << "the known window's own idea of its focus";
    EXPECT_TRUE(program_.Running()) << program_.Output();
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusAfterShotOnKWin, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("Ours") : std::string("AnotherProgram");
});

// The program's KWin scripts as this KWin runs them, loaded as the program loads them, for
// the program's window. They are what keeps the focus and the shots right around a shot with
// the window shown; the tests of whole shots show it where KWin takes pictures (it needs OpenGL
// compositing for that, which KWin 6 has only with a render node).
class ProgramsKWinScripts : public ProgramOnKWin {
protected:
    void SetUp() override {
        ProgramOnKWin::SetUp();
        StartWith("Full", /*inTray=*/false);
        ASSERT_TRUE(PollUntil([] { return MainWindowShown(); })) << program_.Output();
    }

    bool Run(const QString& source) {
        return ::RunKWinScript(QDBusConnection::sessionBus(), QStringLiteral("pictavan-test-script"), source);
    }
};

// As when a window comes back after a shot: KWin maps it and activates it while another
// program's window (here the program's) is active, and the focus ends on that one. The
// window shown is the test's own, so the script is loaded for this process.
TEST_F(ProgramsKWinScripts, FocusReturnGivesTheFocusBackFromAWindowKWinMaps) {
    window_.hide();
    ASSERT_TRUE(RestoreFromTaskBar(kMainTitle));
    ASSERT_TRUE(PollUntil([] { return ActiveWindowTitle().value_or(QString()).startsWith(kMainTitle); }));
    ASSERT_TRUE(Run(FocusReturnScript(QCoreApplication::applicationPid())));
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QTest::qWait(1000);
    EXPECT_TRUE(ActiveWindowTitle().value_or(QString()).startsWith(kMainTitle))
        << "active: " << ActiveWindowTitle().value_or(QStringLiteral("?")).toStdString();
    UnloadKWinScript(QDBusConnection::sessionBus(), QStringLiteral("pictavan-test-script"));

    // Unloaded, it gives nothing back: the window shown again keeps what KWin gives it.
    window_.hide();
    QTest::qWait(200);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    EXPECT_TRUE(PollUntil([] { return ActiveWindowTitle().value_or(QString()).startsWith(kKnownTitle); }))
        << "active: " << ActiveWindowTitle().value_or(QStringLiteral("?")).toStdString();
}

TEST_F(ProgramsKWinScripts, CloseAnimationLeavesTheWindowTransparentAndWithoutItsAnimation) {
    const auto mainWindow = [] {
        return AskKWin(QStringLiteral(R"js(
            var found = "", windows = allWindows();
            for (var i = 0; i < windows.length; ++i)
                if (windows[i].caption.indexOf("%1") === 0)
                    found = windows[i].skipsCloseAnimation + " " + windows[i].opacity;)js")
                           .arg(kMainTitle),
                       QStringLiteral("found"))
            .value_or(QStringLiteral("?"))
            .toStdString();
    };
    EXPECT_EQ(mainWindow(), "false 1") << "skipsCloseAnimation, opacity";
    ASSERT_TRUE(Run(CloseAnimationScript(program_.Pid())));
    UnloadKWinScript(QDBusConnection::sessionBus(), QStringLiteral("pictavan-test-script"));
    EXPECT_EQ(mainWindow(), "true 0") << "skipsCloseAnimation, opacity";
}

// Shot after shot with the window shown: KWin has drawn the screen without the window before
// each one is taken, and the window shows again after it. Run on the rig as it is and with
// KWin's animations on (--animations), where its closing animation draws a window for a
// moment after it has gone.
TEST_F(ProgramOnKWin, TheShownWindowIsInNoneOfTwentyShots) {
    // Alone on the screen: a window that changes its look with the focus (KWin's decoration
    // fades between active and inactive) would differ between shots by itself.
    // Its own closing animation over, too: the screen stays still.
    window_.hide();
    QImage screen;
    ASSERT_TRUE(PollUntil([&] {
        const QImage before = ScreenByKWin(false);
        QTest::qWait(500);
        screen = ScreenByKWin(false);
        return screen == before && !FindKnownPicture(screen);
    }));
    ASSERT_FALSE(screen.isNull());
    StartWith("Full", /*inTray=*/false);
    ASSERT_TRUE(PollUntil([] { return MainWindowShown(); })) << program_.Output();
    ASSERT_TRUE(PollUntil([&] { return !DifferingArea(screen, ScreenByKWin(false)).isEmpty(); }))
        << "the window is not on the screen, where a shot could hold it";
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_TRUE(PressKeys({evdev::kPrint}));
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        const QImage shot = program_.WaitForShot(name);
        ASSERT_FALSE(shot.isNull()) << program_.Output();
        ASSERT_EQ(shot.size(), screen.size());
        const QRect ours = DifferingArea(screen, shot.convertToFormat(QImage::Format_RGB32));
        EXPECT_TRUE(ours.isEmpty()) << "the shot differs from the screen without the window at " << ours.x() << ","
                                    << ours.y() << " " << ours.width() << "x" << ours.height();
        ASSERT_TRUE(PollUntil([&] { return !DifferingArea(screen, ScreenByKWin(false)).isEmpty(); }))
            << "the window came back unseen";
    }
}

// KWin with its checks on refuses the program (no installed desktop entry allows it): a shot
// goes the other ways, the screen cast and then the Screenshot portal, to a whole picture or
// to the message that there is none. On the rig both refuse too, so the message comes; it
// goes on a key press, and the program is ready again.
class KWinRefuses : public ProgramOnKWin, public testing::WithParamInterface<const char*> {
protected:
    // The program's windows that KWin shows, each as "title (WxH)".
    static QStringList ProgramWindows() { return ShownWindows().value_or(QStringList()).filter(kMainTitle); }
};

TEST_P(KWinRefuses, AShotFallsBackToAWholePictureOrTheMessageNeverABlackFileOrAHang) {
    BusWatch portalCalls(PortalRules());
    ASSERT_TRUE(portalCalls.Listening());
    StartWith(GetParam(), /*inTray=*/false);
    ASSERT_TRUE(PollUntil([&] { return program_.Output().find("ScreenShot2 does not answer") != std::string::npos; }))
        << "KWin did not refuse:\n" << program_.Output();
    // The message box carries the program's title too, but not the main window's size.
    const QStringList mainWindow = ProgramWindows();
    ASSERT_EQ(mainWindow.size(), 1);
    const auto messageShown = [&] {
        const QStringList shown = ProgramWindows();
        return !shown.isEmpty() && shown != mainWindow;
    };
    const auto files = [&] { return QDir(program_.Folder()).entryList({QStringLiteral("shot*")}, QDir::Files); };
    ASSERT_TRUE(PressKeys({evdev::kPrint}));

    ASSERT_TRUE(PollUntil([&] { return !files().isEmpty() || messageShown(); }))
        << "neither a shot nor the message; the program said:\n" << program_.Output();
    if (!files().isEmpty()) {
        const QImage shot = program_.WaitForShot(files().front());
        ASSERT_FALSE(shot.isNull()) << "not whole";
        EXPECT_TRUE(FindKnownPicture(shot).has_value()) << "the known window, exact";
    } else {
        EXPECT_GE(portalCalls.Calls(QStringLiteral("Screenshot")), 1) << "the Screenshot portal was not asked";
        ASSERT_TRUE(PressKeys({evdev::kEnter}));
        EXPECT_TRUE(PollUntil([&] { return ProgramWindows() == mainWindow; }))
            << "the window did not come back after the message: " << ProgramWindows().join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(files().isEmpty()) << "a file without a picture";
    }
    EXPECT_TRUE(program_.Running()) << program_.Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, KWinRefuses, testing::Values("Full", "Window"));

}  // namespace
}  // namespace wayland_rig
