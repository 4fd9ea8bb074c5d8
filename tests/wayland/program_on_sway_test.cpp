// The whole program on the sway rig, driven as a user would: its tray icon on swaybar
// (StatusNotifierItem) brings the window back when clicked, the notice about the Print key
// comes once, shots asked for by `pictavan --shot` (or by Print bound to it) hold the known
// background in every format, the area pick takes two clicks on the frozen screen, a second
// instance is refused, and the skinned window is dragged by its face. And the compositor going
// away under the program in the tray: the rig's sway killed at a random moment, between timed
// shots or during one. The program must end as a program does when its display is gone: exit
// status 1 and a word on standard error, no signal (no core), and its settings file whole,
// with nothing of it lost.
#include "e2e/decoded_shot.h"
#include "e2e/program_under_test.h"
#include "e2e/shot_comparison.h"
#include "known_background.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <chrono>
#include <random>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wayland_rig {
namespace {

const QString kMainTitle = QStringLiteral("Orvik Pictavan");
// The settings of a user who has seen the notice already.
const QByteArray kNoticeSeen = "[Linux]\r\nAvisoPrintScreen=1\r\n";

bool Shows(const QString& title) { return WindowTitles().contains(title); }

// Return, to the window with the keyboard focus: wtype's keyboard is the seat's only one, and
// the pause lets a box that just came bind it first.
bool PressReturn() {
    return RunTool(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("400"), QStringLiteral("-k"),
                                             QStringLiteral("Return")})
               .status == 0;
}

TEST(ProgramOnSway, TheTrayIconOnSwaybarBringsTheWindowBack) {
    ProgramCopy program;
    program.WriteSettings("[Config]\r\nTray=1\r\n" + kNoticeSeen);
    ASSERT_TRUE(TrayItems().isEmpty()) << "another icon is on the bar";
    program.Start();
    ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << "no icon on the bar; the program said:\n"
                                                                  << program.Output();
    EXPECT_FALSE(Shows(kMainTitle)) << "started in the tray, yet the window shows";
    // swaybar puts the one icon at the right end of the bar at the top.
    ASSERT_TRUE(Pointer({QStringLiteral("move"), QStringLiteral("1910"), QStringLiteral("10"), QStringLiteral("click"),
                         QStringLiteral("left")}));
    EXPECT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "a click on the icon did not bring the window back";
    EXPECT_TRUE(program.Running());
}

TEST(ProgramOnSway, TheNoticeAboutThePrintKeyComesOnce) {
    ProgramCopy program;
    program.WriteSettings("[Flags]\r\nGIF=1\r\n");
    program.Start();
    // The notice is a box of its own, once the desktop has said it offers no key.
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("Informação")); }))
        << "no notice; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
        << program.Output();
    ASSERT_TRUE(PressReturn());
    ASSERT_TRUE(PollUntil([] { return WindowTitles() == QStringList{kMainTitle}; })) << program.Output();
    EXPECT_TRUE(PollUntil([&] { return program.ReadSettings().contains("AvisoPrintScreen=1"); }))
        << program.ReadSettings().toStdString();
    EXPECT_TRUE(program.ReadSettings().contains("GIF=1")) << "the user's settings were lost";
}

TEST(ProgramOnSway, TheNoticeDoesNotComeWhenRemembered) {
    ProgramCopy program;
    program.WriteSettings(kNoticeSeen);
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    EXPECT_EQ(WindowTitles(), QStringList{kMainTitle});
}

// Where the shots are compared with the background, in the terms of the shot checks.
const e2e::KnownArea kKnownArea{{kCompareArea.left(), kCompareArea.top(), kCompareArea.right() + 1,
                                 kCompareArea.bottom() + 1},
                                kNoiseBottom};
const e2e::PictureColour kBackground = [](std::int32_t x, std::int32_t y) { return BackgroundAt(x, y); };

using e2e::FormatCase;
using e2e::kBmp256;
using e2e::kBmpTrue;
using e2e::kGif;
using e2e::kJpg;

std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

bool BackgroundShown() {
    return PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); });
}

// Starts the program and waits until its icon is on the bar, its window hidden.
void StartInTray(ProgramCopy& program) {
    ASSERT_TRUE(PollUntil([] { return TrayItems().isEmpty(); })) << "another icon is on the bar";
    program.Start();
    ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << "no icon on the bar; the program said:\n"
                                                                  << program.Output();
    ASSERT_FALSE(Shows(kMainTitle));
}

void AskForShot(ProgramCopy& program) {
    ASSERT_EQ(program.RunAgain({QStringLiteral("--shot")}), 0) << "pictavan --shot refused; the program said:\n"
                                                              << program.Output();
}

std::string ShotPath(const ProgramCopy& program, const FormatCase& format) {
    return (program.Folder() + QStringLiteral("shot0000") + QLatin1String(format.extension)).toStdString();
}

// The file is a shot of the whole output, holding the background as its format can.
void ExpectWholeOutputShot(const std::string& file, const FormatCase& format) {
    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, kOutputWidth);
    ASSERT_EQ(shot.height, kOutputHeight);
    EXPECT_TRUE(e2e::HoldsPictureAsItsFormatCan(shot, format, kKnownArea, kBackground));
}

class ShotOnSway : public testing::TestWithParam<FormatCase> {};

TEST_P(ShotOnSway, TheShotCommandSavesTheBackgroundPixelForPixel) {
    const FormatCase& format = GetParam();
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background";
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, format.key));
    ASSERT_NO_FATAL_FAILURE(StartInTray(program));
    ASSERT_NO_FATAL_FAILURE(AskForShot(program));
    const std::string file = ShotPath(program, format);
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();
    ExpectWholeOutputShot(file, format);
    EXPECT_FALSE(Shows(kMainTitle)) << "the window came out of the tray";
}

INSTANTIATE_TEST_SUITE_P(Formats, ShotOnSway, testing::Values(kBmp256, kBmpTrue, kGif, kJpg),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.key); });

// The window hides before the shot, is in none of its pixels, and comes back after it.
TEST(ProgramOnSway, TheShownWindowIsNotInItsOwnShot) {
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background";
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, kBmpTrue.key));
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    const QRect window = RectOf(*WindowTitled(kMainTitle));
    ASSERT_TRUE(kCompareArea.contains(window)) << "the window is not where the shot is compared";
    ASSERT_NO_FATAL_FAILURE(AskForShot(program));
    const std::string file = ShotPath(program, kBmpTrue);
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();
    ExpectWholeOutputShot(file, kBmpTrue);
    EXPECT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "the window did not come back";
}

// Shot after shot with the window shown, in each format: the compositor has drawn the screen
// without the window before each one is taken.
class ShownWindowOnSway : public testing::TestWithParam<FormatCase> {};

TEST_P(ShownWindowOnSway, IsInNoneOfFiftyShots) {
    const FormatCase& format = GetParam();
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background";
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, format.key));
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    ASSERT_TRUE(kCompareArea.contains(RectOf(*WindowTitled(kMainTitle))));
    for (int n = 0; n < 50; ++n) {
        SCOPED_TRACE("shot " + std::to_string(n));
        ASSERT_NO_FATAL_FAILURE(AskForShot(program));
        char name[16];
        std::snprintf(name, sizeof name, "shot%04d", n);
        const std::string file = (program.Folder() + QLatin1String(name) + QLatin1String(format.extension)).toStdString();
        ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();
        ExpectWholeOutputShot(file, format);
        ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "the window did not come back";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShownWindowOnSway, testing::Values(kBmp256, kBmpTrue, kGif, kJpg),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.key); });

// A shot asked for while one of our boxes is open (the first run's notice) hides the main
// window all the same: where the main window was, the shot holds the background, except
// under the box, which stays.
TEST(ProgramOnSway, AShotWhileTheNoticeIsOpenHidesTheMainWindow) {
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background";
    ProgramCopy program;
    // The settings of a first run: the notice comes.
    QByteArray settings = program.ShotSettings("Full", /*inTray=*/false, /*withPointer=*/false, kBmpTrue.key);
    settings.replace("AvisoPrintScreen=1", "AvisoPrintScreen=0");
    program.WriteSettings(settings);
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle) && Shows(QStringLiteral("Informação")); }))
        << "no notice over the main window; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString()
        << "\n" << program.Output();
    const QRect window = RectOf(*WindowTitled(kMainTitle));
    const QRect box = RectOf(*WindowTitled(QStringLiteral("Informação")));
    ASSERT_NO_FATAL_FAILURE(AskForShot(program));
    const std::string file = ShotPath(program, kBmpTrue);
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();

    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    int ours = 0;
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x)
            if (!box.contains(x, y) && shot.Rgb(x, y) != BackgroundAt(x, y)) ++ours;
    EXPECT_EQ(ours, 0) << "pixels of the main window (" << Text(window) << ") in the shot, box at " << Text(box);
    ASSERT_TRUE(PressReturn());
}

// A command bound to a key in sway, for as long as it lives.
class KeyBinding {
public:
    KeyBinding(QString key, const QString& command) : key_(std::move(key)) {
        bound_ = RunTool(QStringLiteral("swaymsg"), {QStringLiteral("bindsym"), key_, QStringLiteral("exec"), command}).status == 0;
    }
    ~KeyBinding() { RunTool(QStringLiteral("swaymsg"), {QStringLiteral("unbindsym"), key_}); }
    bool Bound() const { return bound_; }

private:
    QString key_;
    bool bound_ = false;
};

// What the notice tells the user to do: bind `pictavan --shot` to Print in the desktop.
TEST(ProgramOnSway, PrintBoundToTheShotCommandSavesAShot) {
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background";
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, kGif.key));
    ASSERT_NO_FATAL_FAILURE(StartInTray(program));
    const KeyBinding print(QStringLiteral("Print"), program.Program() + QStringLiteral(" --shot"));
    ASSERT_TRUE(print.Bound());
    ASSERT_EQ(RunTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Print")}).status, 0);
    const std::string file = ShotPath(program, kGif);
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();
    ExpectWholeOutputShot(file, kGif);
}

// The output at this scale for as long as it lives, then at 1 again.
class OutputScale {
public:
    explicit OutputScale(int scale) { Set(scale); }
    ~OutputScale() { Set(1); }

private:
    static void Set(int scale) {
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("scale"),
                                            QString::number(scale)});
    }
};

const QString kPickTitle = QStringLiteral("Selecione a área da tela");

bool PickWindowCoversTheOutput(int scale) {
    const std::optional<QJsonObject> pick = WindowTitled(kPickTitle);
    return pick && RectOf(*pick) == QRect(0, 0, kOutputWidth / scale, kOutputHeight / scale);
}

class PickOnSway : public testing::TestWithParam<int> {};

// Two clicks on the frozen screen mark the area; the shot is then taken of exactly that area,
// in the output's own pixels whatever its scale.
TEST_P(PickOnSway, ACutShotSavesExactlyTheAreaMarkedWithTwoClicks) {
    const int scale = GetParam();
    const OutputScale scaled(scale);
    ASSERT_TRUE(BackgroundShown()) << "the rig does not show the known background at scale " << scale;
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Cut", /*inTray=*/true, /*withPointer=*/false, kBmpTrue.key));
    ASSERT_NO_FATAL_FAILURE(StartInTray(program));
    ASSERT_NO_FATAL_FAILURE(AskForShot(program));
    ASSERT_TRUE(PollUntil([&] { return PickWindowCoversTheOutput(scale); }))
        << "no pick window over the output; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString()
        << "\n" << program.Output();

    // Corners (300, 200) and (100, 400) in the output's pixels; the pointer moves in the
    // layout's units. Apart in time, so the second click is no double click.
    const auto at = [scale](int pixels) { return QString::number(pixels / scale); };
    ASSERT_TRUE(Pointer({QStringLiteral("--extent"), QStringLiteral("%1x%2").arg(kOutputWidth / scale).arg(kOutputHeight / scale),
                         QStringLiteral("move"), at(300), at(200), QStringLiteral("click"), QStringLiteral("left"),
                         QStringLiteral("wait"), QStringLiteral("600"), QStringLiteral("move"), at(100), at(400),
                         QStringLiteral("click"), QStringLiteral("left")}));
    const std::string file = ShotPath(program, kBmpTrue);
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();

    const DecodedShot shot = DecodeShotFile(file);
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, 200);
    ASSERT_EQ(shot.height, 200);
    // The rig's compositor paints its cursor into every picture, and the screen cast that the
    // pick opens sends a new frame only when something other than the cursor changes: the
    // pick's cross, centred on the last corner, may still be in the shot. A square around
    // that corner is left out.
    const std::int32_t crossReach = 16 * scale;
    const auto background = [](std::int32_t x, std::int32_t y) { return BackgroundAt(100 + x, 200 + y); };
    EXPECT_TRUE(e2e::HoldsPictureExactly(shot, {0, 0, 200, 200 - crossReach}, background));
    EXPECT_TRUE(e2e::HoldsPictureExactly(shot, {crossReach, 200 - crossReach, 200, 200}, background));
}

INSTANTIATE_TEST_SUITE_P(Scales, PickOnSway, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "Scale" + std::to_string(info.param); });

TEST(ProgramOnSway, ASecondInstanceIsRefusedAndTheFirstKeepsRunning) {
    ProgramCopy first;
    first.WriteSettings(kNoticeSeen);
    first.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << first.Output();

    ProgramCopy second;
    second.WriteSettings(kNoticeSeen);
    second.Start();
    // "Você já está executando Orvik Pictavan." in an information box, before any window.
    ASSERT_TRUE(PollUntil([] { return Shows(QStringLiteral("Informação")); }))
        << "no refusal; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
        << second.Output();
    ASSERT_TRUE(PressReturn());
    EXPECT_EQ(second.WaitForExit().value_or(-2), 0) << second.Output();
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(WindowTitles(), QStringList{kMainTitle});
}

TEST(ProgramOnSway, StartUpRegistersTheApplicationIdWithThePortal) {
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--session"), QStringLiteral("interface='org.freedesktop.host.portal.Registry'")});
    // The monitor says it is listening (its own name) before anything else.
    ASSERT_TRUE(PollUntil([&] { return monitor.bytesAvailable() > 0; })) << "dbus-monitor did not start";
    QByteArray seen = monitor.readAllStandardOutput();

    ProgramCopy program;
    program.WriteSettings(kNoticeSeen);
    program.Start();
    // The portal here (1.16) has no registry: the start goes on all the same.
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    EXPECT_TRUE(PollUntil([&] {
        seen += monitor.readAllStandardOutput();
        return seen.contains("member=Register") && seen.contains("\"" PICTAVAN_APP_ID "\"");
    })) << "no Register call seen:\n"
        << seen.toStdString();
    monitor.kill();
    monitor.waitForFinished();
}

TEST(ProgramOnSway, TheSkinnedWindowIsDraggedByItsFace) {
    ProgramCopy program;
    program.WriteSettings(kNoticeSeen);
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    const QRect before = RectOf(*WindowTitled(kMainTitle));
    ASSERT_TRUE(WindowTitled(kMainTitle)->value(QStringLiteral("type")).toString() == QStringLiteral("floating_con"))
        << "the window is tiled, not floating";

    // A spot of the face between the title band and the panels.
    const QPoint grip = before.topLeft() + QPoint(200, 32);
    const QPoint moved = grip + QPoint(-150, 120);
    ASSERT_TRUE(Pointer({QStringLiteral("move"), QString::number(grip.x()), QString::number(grip.y()),
                         QStringLiteral("press"), QStringLiteral("left"), QStringLiteral("wait"), QStringLiteral("200"),
                         QStringLiteral("move"), QString::number(moved.x()), QString::number(moved.y()),
                         QStringLiteral("wait"), QStringLiteral("200"), QStringLiteral("release"), QStringLiteral("left")}));
    QRect after;
    EXPECT_TRUE(PollUntil([&] { return (after = RectOf(*WindowTitled(kMainTitle))) != before; }))
        << "the window did not move";
    EXPECT_EQ(after, before.translated(moved - grip)) << Text(after) << " instead of " << Text(before.translated(moved - grip));
}

// Runs on a rig without the portal (--no-portal): the user is told, and no file is written.
TEST(NoPortal, TheShotCommandBringsAMessageAndNoFile) {
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/true, /*withPointer=*/false, kBmpTrue.key));
    ASSERT_NO_FATAL_FAILURE(StartInTray(program));
    ASSERT_NO_FATAL_FAILURE(AskForShot(program));
    // The error box carries the program's title; the main window stays in the tray.
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "no message; the program said:\n" << program.Output();
    EXPECT_TRUE(QDir(program.Folder()).entryList({QStringLiteral("shot*")}).isEmpty());
    ASSERT_TRUE(PressReturn());
    EXPECT_TRUE(PollUntil([] { return !Shows(kMainTitle); })) << "the message did not go";
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(QDir(program.Folder()).entryList({QStringLiteral("shot*")}).isEmpty());
    EXPECT_NE(program.Output().find("Screenshot portal"), std::string::npos) << "no trace of the portal's failure";
}

// What a tray host does on a click on an item of the watcher's list ("service/path", or a
// bare service at the usual path): asks the item to activate. True when the item answered.
bool ActivateItem(const QString& entry) {
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    const QString service = slash < 0 ? entry : entry.left(slash);
    const QString path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash);
    QDBusMessage activate = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 0 << 0;
    return QDBusConnection::sessionBus().call(activate).type() == QDBusMessage::ReplyMessage;
}

// Runs on a rig without swaybar (--no-bar): a StatusNotifierItem host that starts after the
// program, as a session's bar may, gets the icon of a program waiting for want of a tray.
TEST(LateTray, WaybarStartedAfterTheProgramGetsTheIconWhichBringsTheWindowBack) {
    ASSERT_TRUE(TrayItems().isEmpty()) << "a tray is there before the program";
    ProgramCopy program;
    program.WriteSettings("[Config]\r\nTray=1\r\n" + kNoticeSeen);
    program.Start();
    // Minimised for want of a tray; sway keeps showing it.
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();

    std::this_thread::sleep_for(std::chrono::seconds(3));  // the bar comes late
    TrayHost bar;
    ASSERT_TRUE(bar.Ready()) << "waybar gave no tray:\n" << bar.Output();
    ASSERT_TRUE(PollUntil([] { return TrayItems().size() == 1; })) << "no icon in the tray that came later:\n"
                                                                   << program.Output();
    EXPECT_TRUE(PollUntil([] { return !Shows(kMainTitle); })) << "the window stayed out of the tray";

    ASSERT_TRUE(ActivateItem(TrayItems().value(0))) << "the item did not answer";
    EXPECT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "activating the item did not bring the window back";
    EXPECT_TRUE(PollUntil([] { return TrayItems().isEmpty(); })) << "the icon stayed in the tray";
    EXPECT_TRUE(program.Running());
}

// The rig's sway, which serves the program's windows and the portal's pictures: the process
// at the other end of its IPC socket.
pid_t SwayProcess() {
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (fd >= 0) ::close(fd);
    return known ? peer.pid : -1;
}

constexpr int kLatestKillMs = 3000;

// One kill per rig: CTest runs this on a fresh rig again and again, with the run's number in
// PICTAVAN_RUN; even runs take timed shots every 250 ms, odd ones none.
TEST(CompositorLoss, SwayKilledAtARandomMomentInTheTrayEndsTheProgramWithStatus1AndNoSignal) {
    const bool timed = qEnvironmentVariableIntValue("PICTAVAN_RUN") % 2 == 0;
    const int killAfterMs = int(std::random_device{}() % kLatestKillMs);
    SCOPED_TRACE(std::string(timed ? "timed shots" : "no timer") + ", sway killed " + std::to_string(killAfterMs) +
                 " ms after the tray icon came");
    const pid_t sway = SwayProcess();
    ASSERT_GT(sway, 0) << "the rig's sway is not found";
    ProgramCopy program;
    program.WriteSettings("[Flags]\r\nBMP256=1\r\n[Config]\r\nFull=1\r\nTray=1\r\n[Timer]\r\nTimer=" +
                          QByteArray(timed ? "1" : "0") + "\r\nIntervalo=250\r\n" + kNoticeSeen);
    // The program on the rig's compositor, though this test draws off screen.
    QProcessEnvironment onSway;
    onSway.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    ASSERT_NO_FATAL_FAILURE(program.Start(onSway));
    ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << "not in the tray; it said:\n" << program.Output();
    const QByteArray settings = program.ReadSettings();

    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    ASSERT_EQ(::kill(sway, SIGKILL), 0);
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status) << "still running after the compositor went away";
    // It writes nothing else: what it said is its word on standard error.
    const std::string said = program.Output();
    EXPECT_EQ(*status, 1) << (*status == -1 ? "ended by a signal" : "") << "; it said:\n" << said;
    EXPECT_NE(said, "");
    // While it ran it may have added its own entries (the screen-cast grant); the loss
    // itself takes nothing away and leaves no half file.
    const QByteArray after = program.ReadSettings();
    for (const QByteArray& line : settings.split('\n'))
        EXPECT_TRUE(after.contains(line)) << "lost: " << line.toStdString() << "\nthe file now:\n" << after.toStdString();
}


}  // namespace
}  // namespace wayland_rig

