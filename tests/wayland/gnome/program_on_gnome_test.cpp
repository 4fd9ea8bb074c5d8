// The whole program on the GNOME Shell 48 rig: Print through the GlobalShortcuts portal
// (xdg-desktop-portal-gnome 48.0 answers the bind with response 2), pressed through Mutter's
// RemoteDesktop; and GNOME's own screenshot shortcut holding Print: the user is told once,
// the program runs on, and Print works once the user frees it, with no restart.
#include "gnome_shell.h"
#include "known_window.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRasterWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace gnome_rig {
namespace {

using wayland_rig::PollUntil;
using wayland_rig::ProgramCopy;

const QString kNoticeTitle = QStringLiteral("Informação");
// The program's log line once the portal has bound the shortcut to a key (GNOME describes the
// key as "Press Print").
const std::string kBound = "Print key through the GlobalShortcuts portal: Press Print";

// The files the Screenshot portal wrote into the user's pictures folder.
QStringList PortalFiles() {
    return QDir(qEnvironmentVariable("PICTAVAN_GNOME_PICTURES")).entryList({QStringLiteral("Screenshot*")}, QDir::Files);
}


// The pixels of the indicator's orange in its place in a shot (about 1785..1841 x 3..29), the
// tray icon's left out.
int IndicatorPixels(const QImage& shot) {
    const QRect place(1785, 3, 57, 27);
    const std::optional<QRect> trayIcon = TrayIconRect();
    int orange = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            if (trayIcon && trayIcon->contains(x, y)) continue;
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.red() >= 200 && pixel.green() >= 60 && pixel.green() <= 200 && pixel.blue() <= 90) ++orange;
        }
    return orange;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Rig: --bind-print --free-print --grant-screenshot.
TEST(ProgramOnGnome, PrintThroughThePortalSavesAShot) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil([&] { return program.Output().find(kBound) != std::string::npos; }))
        << "the shortcut was not bound; the program said:\n" << program.Output();
    ASSERT_TRUE(PressKey(kPrint));
    const QImage shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << "no shot; the program said:\n" << program.Output();
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_TRUE(PortalFiles().isEmpty()) << "left behind: " << PortalFiles().join(' ').toStdString();
    EXPECT_FALSE(WindowTitles().contains(kNoticeTitle)) << "a notice came although Print works";
    EXPECT_TRUE(program.Running());
}

// Rig: --bind-print --grant-screenshot (GNOME's screenshot UI keeps Print).
TEST(ProgramOnGnome, PrintHeldByGnomeIsToldOnceAndWorksOnceFreed) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kNoticeTitle); }))
        << "no notice; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
        << program.Output();
    ASSERT_TRUE(CloseWindow(kNoticeTitle));
    ASSERT_TRUE(PollUntil([] { return !WindowTitles().contains(kNoticeTitle); })) << "the notice did not close";
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kMainTitle); })) << program.Output();

    // The user frees Print in GNOME Settings.
    ASSERT_TRUE(SetSetting(QStringLiteral("org.gnome.shell.keybindings"), QStringLiteral("show-screenshot-ui"),
                           QStringLiteral("[]")));
    ASSERT_TRUE(PollUntil([&] { return Count(program.Output(), kBound) >= 2; }))
        << "not bound again once freed; the program said:\n" << program.Output();
    ASSERT_TRUE(PressKey(kPrint));
    const QImage shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    EXPECT_FALSE(shot.isNull()) << "no shot after Print was freed; the program said:\n" << program.Output();
    EXPECT_TRUE(program.Running());
    EXPECT_FALSE(WindowTitles().contains(kNoticeTitle)) << "the notice came again";
    EXPECT_TRUE(PortalFiles().isEmpty()) << "left behind: " << PortalFiles().join(' ').toStdString();
}

bool MainWindowShowing() {
    const std::optional<ShellWindow> window = FindWindow(kMainTitle);
    return window && window->showing && !window->minimised;
}

// Rig: --bind-print --free-print --grant-screenshot (the AppIndicator extension runs). A
// single left click opens the item's menu there (a double click activates it): "&Restaurar"
// comes first in it.
TEST(ProgramOnGnome, TheTrayItemInTheTopBarBringsTheWindowBackFromItsMenu) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil([] { return TrayIconRect().has_value(); }))
        << "no tray item in the top bar; the program said:\n" << program.Output();
    // The window shows for a moment at the start.
    EXPECT_TRUE(PollUntil([] { return !MainWindowShowing(); })) << "started in the tray, yet the window shows";
    // The extension fills the menu in as the item's menu arrives over the bus.
    const QStringList expected{QStringLiteral("Restaurar"), QStringLiteral("Fechar"), QStringLiteral("Cancelar")};
    QStringList entries;
    EXPECT_TRUE(PollUntil([&] { return (entries = OpenTrayMenu()) == expected; }))
        << "the item's menu holds: " << entries.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(ChooseTrayMenuEntry(QStringLiteral("Restaurar")));
    EXPECT_TRUE(PollUntil(MainWindowShowing)) << "\"Restaurar\" did not bring the window back; windows: "
                                              << WindowTitles().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(program.Running());
}

// Rig: --bind-print --free-print --grant-screenshot --no-tray. No tray host: the window waits
// minimised, where the overview and the dash show it, and comes back from there.
TEST(ProgramOnGnome, WithoutATrayTheWindowWaitsMinimisedAndComesBackFromTheOverview) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil([] {
        const std::optional<ShellWindow> window = FindWindow(kMainTitle);
        return window && window->minimised;
    })) << "the window is not waiting minimised; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString()
        << "\n" << program.Output();
    EXPECT_FALSE(TrayIconRect().has_value());
    ASSERT_TRUE(ActivateWindow(kMainTitle));
    ASSERT_TRUE(PollUntil(MainWindowShowing)) << "the window did not come back";
    // Back for good: a later shot's hide and show would otherwise send it away again.
    wayland_rig::PollUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_TRUE(MainWindowShowing());
}

// Rig: --bind-print --free-print --grant-screenshot. Window mode goes through the portal's
// interactive dialog, GNOME's screenshot UI: the user picks its Window choice (the W key)
// and takes the shot (Return), all with the keyboard.
TEST(ProgramOnGnome, AWindowShotIsPickedInGnomesScreenshotUiWithTheKeyboard) {
    // A window to pick, whatever else the screen holds.
    QWidget known;
    known.setWindowTitle(QStringLiteral("Known window"));
    known.resize(400, 300);
    known.show();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("Known window")); }));
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Window", /*inTray=*/true, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil([&] { return program.Output().find(kBound) != std::string::npos; }))
        << "the shortcut was not bound; the program said:\n" << program.Output();
    ASSERT_TRUE(PressKey(kPrint));
    ASSERT_TRUE(PollUntil([] { return ScreenshotUiState().open; })) << "GNOME's screenshot UI did not open";
    ASSERT_TRUE(PressKey(0x77));  // w
    ASSERT_TRUE(PollUntil([] { return ScreenshotUiState().windowMode; })) << "the UI is not in window mode";
    const QList<QSize> windows = WindowSizes();
    // The UI lays the windows out for the choice after the switch; Return before that ends it
    // with no picture (the portal answers 2).
    PollUntil([] { return false; }, std::chrono::milliseconds(700));
    ASSERT_TRUE(PressKey(0xff0d));  // Return
    const QImage shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_FALSE(shot.isNull()) << "no shot; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString()
                                << "; the program said:\n" << program.Output();
    EXPECT_TRUE(windows.contains(shot.size())) << "the shot is " << shot.width() << "x" << shot.height()
                                               << ", no window's size";
    EXPECT_TRUE(PortalFiles().isEmpty()) << "left behind: " << PortalFiles().join(' ').toStdString();
}

// Rig: --bind-print --free-print (no Screenshot grant yet). GNOME shows its "Allow … to Take
// Screenshots?" only while a window of the program has the focus: the program asks while its
// window has it, before the screen cast's dialog, and Print then takes the shot at once.
TEST(ProgramOnGnome, TheScreenshotGrantIsAskedWhileTheWindowHasTheFocus) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, "BMPTrue"));
    program.Start();
    ASSERT_TRUE(PollUntil(AccessDialogShown)) << "no access dialog; windows: "
                                              << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
                                              << program.Output();
    EXPECT_FALSE(WindowTitles().contains(QStringLiteral("Share Screen"))) << "two desktop dialogs at once";
    ASSERT_TRUE(AllowInAccessDialog());
    ASSERT_TRUE(PollUntil([] { return ScreenshotGranted(QStringLiteral(PICTAVAN_APP_ID)); }));
    // The screen cast's dialog once the grant's call has its answer.
    EXPECT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("Share Screen")); }));
    ASSERT_TRUE(PollUntil([&] { return program.Output().find(kBound) != std::string::npos; })) << program.Output();
    ASSERT_TRUE(PressKey(kPrint));
    // Well before the 25 s after which a call without the grant fails.
    const QImage shot = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    EXPECT_FALSE(shot.isNull()) << "no shot; the program said:\n" << program.Output();
    EXPECT_TRUE(PortalFiles().isEmpty()) << "left behind: " << PortalFiles().join(' ').toStdString();
}

// Rig: --bind-print --free-print --grant-screenshot (no screen cast granted: the timed shots
// go through the Screenshot portal). Timed shots from the tray at 1000 ms: each leaves no file of
// the Screenshot portal's behind, and none holds the screen-sharing indicator, which the shell
// never shows meanwhile; the indicator's place (about 1785..1841 x 3..29) holds none of its
// orange.
TEST(ProgramOnGnome, TimedShotsFromTheTrayHoldNoIndicatorAndLeaveNoPortalFile) {
    ASSERT_EQ(SharingIndicatorShown(), std::optional(false)) << "the indicator shows before the program runs";
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue") +
                          "[Timer]\r\nTimer=1\r\nIntervalo=1000\r\n");
    program.Start();
    bool indicatorSeen = false;
    const auto watchIndicator = [&] {
        if (SharingIndicatorShown().value_or(false)) indicatorSeen = true;
        return false;
    };
    for (int n = 0; n < 3; ++n) {
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(PollUntil([&] {
            watchIndicator();
            return QFile::exists(program.Folder() + name);
        })) << "no " << name.toStdString() << "; the program said:\n" << program.Output();
        const QImage shot = program.WaitForShot(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), QSize(1920, 1080)) << name.toStdString();
        EXPECT_EQ(IndicatorPixels(shot), 0) << name.toStdString() << " holds the indicator";
        EXPECT_TRUE(PollUntil([] { return PortalFiles().isEmpty(); }))
            << "left behind: " << PortalFiles().join(' ').toStdString();
    }
    EXPECT_FALSE(indicatorSeen) << "the shell showed the indicator during the timed shots; the program said:\n"
                                << program.Output();
    EXPECT_TRUE(program.Running());
}

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken. The kept
// token restores the cast with no dialog once the timer is armed in the tray: the shell shows
// its indicator from then on, before the first timed shot, and every shot comes from the cast
// (the Screenshot portal is not called). The window back closes the cast: the indicator goes.
TEST(ProgramOnGnome, TimedShotsFromTheTrayComeThroughTheRestoredCastWhichEndsWithTheWindowBack) {
    ASSERT_EQ(SharingIndicatorShown(), std::optional(false)) << "the indicator shows before the program runs";
    wayland_rig::BusWatch screenshots({QStringLiteral("interface='org.freedesktop.portal.Screenshot'")});
    ASSERT_TRUE(screenshots.Listening());
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue") +
                          "PermissaoCaptura=" + QByteArray(kCastToken) + "\r\n[Timer]\r\nTimer=1\r\nIntervalo=1000\r\n");
    program.Start();
    bool shotBeforeIndicator = false;
    ASSERT_TRUE(PollUntil([&] {
        shotBeforeIndicator = shotBeforeIndicator || QFile::exists(program.Folder() + QStringLiteral("shot0000.BMP"));
        return SharingIndicatorShown().value_or(false);
    })) << "the cast was not restored; the program said:\n" << program.Output();
    EXPECT_FALSE(shotBeforeIndicator) << "a timed shot came before the cast was open";
    for (int n = 0; n < 3; ++n) {
        const QString name = QStringLiteral("shot%1.BMP").arg(n, 4, 10, QLatin1Char('0'));
        const QImage shot = program.WaitForShot(name);
        ASSERT_EQ(shot.size(), QSize(1920, 1080)) << name.toStdString() << "; the program said:\n" << program.Output();
    }
    EXPECT_FALSE(WindowTitles().contains(QStringLiteral("Share Screen"))) << "a dialog although the grant was kept";
    EXPECT_FALSE(screenshots.Output().contains("member=Screenshot")) << "a timed shot went through the Screenshot portal";
    EXPECT_TRUE(PortalFiles().isEmpty()) << "left behind: " << PortalFiles().join(' ').toStdString();

    ASSERT_TRUE(PollUntil([] { return OpenTrayMenu().contains(QStringLiteral("Restaurar")); }));
    ASSERT_TRUE(ChooseTrayMenuEntry(QStringLiteral("Restaurar")));
    ASSERT_TRUE(PollUntil(MainWindowShowing));
    // GNOME keeps the indicator about 4 s after the cast's end.
    EXPECT_TRUE(PollUntil([] { return SharingIndicatorShown() == std::optional(false); }))
        << "the cast stayed open with the window shown; the program said:\n" << program.Output();
    EXPECT_TRUE(program.Running());
}

// The PipeWire state of the program's own stream ("running", "idle", "suspended"), from pw-dump;
// empty when there is none.
QString ProgramStreamState() {
    const wayland_rig::ToolResult dump = wayland_rig::RunTool(QStringLiteral("pw-dump"), {});
    for (const QJsonValue& object : QJsonDocument::fromJson(dump.output).array()) {
        const QJsonObject info = object.toObject().value(QStringLiteral("info")).toObject();
        if (info.value(QStringLiteral("props")).toObject().value(QStringLiteral("node.name")).toString() ==
            QStringLiteral("pictavan"))
            return info.value(QStringLiteral("state")).toString();
    }
    return {};
}

// A small window that draws a new picture at every frame the compositor asks for: a screen
// that never rests.
class BusyCorner : public QRasterWindow {
public:
    BusyCorner() {
        setTitle(QStringLiteral("busy corner"));
        resize(160, 160);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor::fromHsv(frame_++ % 360, 200, 200));
        update();
    }

private:
    int frame_ = 0;
};

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken. On a screen
// that changes all the time the program's stream is paused between timed shots (mutter then
// copies no frames); the next shot resumes it and shows the screen as it is then: a window that
// came while the stream was paused is in it.
TEST(ProgramOnGnome, BetweenTimedShotsOnABusyScreenTheCastIsPausedAndTheNextShotShowsTheScreenOfNow) {
    BusyCorner busy;
    busy.show();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("busy corner")); }));
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue") +
                          "PermissaoCaptura=" + QByteArray(kCastToken) + "\r\n[Timer]\r\nTimer=1\r\nIntervalo=5000\r\n");
    program.Start();
    const QImage first = program.WaitForShot(QStringLiteral("shot0000.BMP"));
    ASSERT_EQ(first.size(), QSize(1920, 1080)) << program.Output();
    ASSERT_FALSE(FindKnownPicture(first.convertToFormat(QImage::Format_RGB32)).has_value());
    QString state;
    EXPECT_TRUE(PollUntil([&] { return !(state = ProgramStreamState()).isEmpty() && state != QStringLiteral("running"); },
                          std::chrono::milliseconds(2000)))
        << "the stream runs between shots: " << state.toStdString();
    KnownWindow window;
    window.show();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("janela conhecida")); }));
    EXPECT_NE(ProgramStreamState(), QStringLiteral("running")) << "the stream ran before the next shot was due";
    const QImage next = program.WaitForShot(QStringLiteral("shot0001.BMP"));
    ASSERT_EQ(next.size(), QSize(1920, 1080)) << program.Output();
    EXPECT_TRUE(FindKnownPicture(next.convertToFormat(QImage::Format_RGB32)).has_value())
        << "the shot after the pause does not show the window that came meanwhile";
    EXPECT_TRUE(program.Running());
}

// Rig: --bind-print --free-print --grant-screenshot --grant-screencast kCastToken. In the tray
// with no timer the kept grant opens no cast: the indicator never shows, and a shot asked with
// `pictavan --shot` goes through the Screenshot portal, without the indicator, its file removed.
TEST(ProgramOnGnome, WithoutTheTimerTheKeptCastStaysClosedAndAShotGoesThroughTheScreenshotPortal) {
    ASSERT_EQ(SharingIndicatorShown(), std::optional(false)) << "the indicator shows before the program runs";
    wayland_rig::BusWatch screenshots({QStringLiteral("interface='org.freedesktop.portal.Screenshot'")});
    ASSERT_TRUE(screenshots.Listening());
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, "BMPTrue") +
                          "PermissaoCaptura=" + QByteArray(kCastToken) + "\r\n");
    program.Start();
    bool indicatorSeen = false;
    const auto watch = [&] {
        indicatorSeen = indicatorSeen || SharingIndicatorShown().value_or(false);
        return false;
    };
    ASSERT_TRUE(PollUntil([&] { return !watch() && TrayIconRect().has_value(); })) << program.Output();
    PollUntil(watch, std::chrono::milliseconds(2000));  // a cast opened at the start would show by now
    ASSERT_EQ(program.RunAgain({QStringLiteral("--shot")}), 0) << program.Output();
    QImage shot;
    ASSERT_TRUE(PollUntil([&] {
        watch();
        return QFile::exists(program.Folder() + QStringLiteral("shot0000.BMP"));
    })) << program.Output();
    shot = program.WaitForShot(QStringLiteral("shot0000.BMP")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_EQ(IndicatorPixels(shot), 0) << "the shot holds the indicator";
    EXPECT_TRUE(screenshots.Output().contains("member=Screenshot")) << "the shot did not go through the Screenshot portal";
    EXPECT_TRUE(PollUntil([] { return PortalFiles().isEmpty(); })) << "left behind: " << PortalFiles().join(' ').toStdString();
    EXPECT_FALSE(indicatorSeen) << "a cast was open without the timer; the program said:\n" << program.Output();
    EXPECT_TRUE(program.Running());
}

}  // namespace
}  // namespace gnome_rig
