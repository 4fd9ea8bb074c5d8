// The whole program on the sway rig taking timed shots through a ScreenCast session (the wlr
// portal backend with the rig's screencopy shim): the shots are the screen pixel for pixel,
// with the pointer only when "Incluir ponteiro" is on, no Screenshot portal call on the way;
// a kept token that no longer restores is replaced; a portal gone mid-run breaks nothing; a
// cast of a monitor other than the primary one gives way to the Screenshot portal; where every
// frame is taken to carry a sharing indicator, the cast is open only for the timed shots from
// the tray.
#include "known_background.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace wayland_rig {
namespace {

// Where the rig's wlr backend writes every Screenshot portal picture.
const QString kPortalPicture = QStringLiteral("/tmp/out.png");
const QByteArray kMarker = "not a picture: left alone unless the Screenshot portal is called";

// Outside the compared area, clear of the bar.
constexpr QPoint kPointerSpot(1500, 300);
const QRect kPointerBox(kPointerSpot - QPoint(2, 2), QSize(40, 40));

// Timed shots every second; `kept` goes into our own section.
QByteArray TimedShotSettings(const ProgramCopy& program, bool withPointer, const QByteArray& kept = {}) {
    return program.ShotSettings("Full", /*inTray=*/true, withPointer) + kept + "[Timer]\r\nTimer=1\r\nIntervalo=1000\r\n";
}

QString KeptToken(const QByteArray& settings) {
    const auto match = QRegularExpression(QStringLiteral("PermissaoCaptura=([^\\r\\n]*)")).match(QString::fromUtf8(settings));
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithoutToken(const QByteArray& settings) {
    return QString::fromUtf8(settings).remove(QRegularExpression(QStringLiteral("PermissaoCaptura=[^\\r\\n]*")));
}

QStringList Shots(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("shot*.BMP")}, QDir::Files, QDir::Name);
}

// The rig's processes of a program (by its command name), found by this rig's runtime folder.
QList<qint64> RigProcesses(const QString& command) {
    const QByteArray runtime = "XDG_RUNTIME_DIR=" + qgetenv("XDG_RUNTIME_DIR");
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid)), environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly)) continue;
        if (QString::fromUtf8(comm.readAll().trimmed()) != command.left(15)) continue;
        if (environ.readAll().split('\0').contains(runtime)) pids << pid;
    }
    return pids;
}

// The video streams the rig's PipeWire holds now: a cast's node lives as long as its session.
int VideoSources() {
    const ToolResult dump = RunTool(QStringLiteral("pw-dump"), {});
    if (dump.status != 0) return -1;
    int sources = 0;
    for (const QJsonValue object : QJsonDocument::fromJson(dump.output).array()) {
        const QJsonObject props = object[QStringLiteral("info")][QStringLiteral("props")].toObject();
        if (object[QStringLiteral("type")] == QStringLiteral("PipeWire:Interface:Node") &&
            props[QStringLiteral("media.class")] == QStringLiteral("Video/Source"))
            ++sources;
    }
    return sources;
}

// The ScreenCast calls on the session bus, as dbus-monitor prints them.
class ScreenCastCalls {
public:
    ScreenCastCalls() { EXPECT_TRUE(watch_.Listening()) << "dbus-monitor does not listen"; }
    // The cursor_mode of the last SelectSources call: 1 hidden, 2 embedded; 0 when none came.
    int LastCursorMode() {
        QRegularExpressionMatchIterator modes =
            QRegularExpression(QStringLiteral("\"cursor_mode\"\\s*variant\\s+uint32 (\\d+)")).globalMatch(QString::fromUtf8(watch_.Output()));
        int mode = 0;
        while (modes.hasNext()) mode = modes.next().captured(1).toInt();
        return mode;
    }
    // How many SelectSources calls brought a kept token.
    int Restores() { return int(QString::fromUtf8(watch_.Output()).count(QStringLiteral("\"restore_token\""))); }

private:
    BusWatch watch_{{QStringLiteral("interface='org.freedesktop.portal.ScreenCast'")}};
};

class ScreenCastOnSway : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "background not shown";
        // The pointer stands still where the shots can show it, for the whole test.
        pointer_.start(qEnvironmentVariable("PICTAVAN_VIRTUAL_POINTER", QStringLiteral("virtual_pointer")),
                       {QStringLiteral("move"), QString::number(kPointerSpot.x()), QString::number(kPointerSpot.y()),
                        QStringLiteral("wait"), QStringLiteral("600000")});
        ASSERT_TRUE(pointer_.waitForStarted());
    }
    void TearDown() override {
        pointer_.kill();
        pointer_.waitForFinished();
    }

    // Starts the program and waits until its session streams: the token is kept, and a change
    // of the screen has sent a frame.
    void StartStreaming(const QByteArray& settings) {
        // The compositor draws its own cursor into every frame but sends a frame of a cast
        // that leaves the cursor out only when something else changes: a move that came after
        // the last such change would leave the cursor where it stood before in every shot.
        ASSERT_TRUE(PollUntil([] {
            const QImage screen = GrimPicture(/*withPointer=*/true);
            return !screen.isNull() && FirstDifference(screen, kPointerBox).has_value();
        })) << "the pointer did not come to its place";
        program_.WriteSettings(settings);
        program_.Start();
        ASSERT_TRUE(PollUntil([&] { return !KeptToken(program_.ReadSettings()).isEmpty() && KeptToken(program_.ReadSettings()) != stale_; }))
            << "no session; settings:\n" << program_.ReadSettings().toStdString() << "\nthe program said:\n" << program_.Output();
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("workspace 9; workspace 1")});
        ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "the screen came back";
    }

    // Puts the marker where the Screenshot portal would write, and waits for `count` more shots.
    QStringList NextShots(int count) {
        PlaceMarker();
        const int before = int(Shots(program_.Folder()).size());
        // The newest file may be being written: one more is waited for.
        if (!PollUntil([&] { return Shots(program_.Folder()).size() >= before + count + 1; })) return {};
        return Shots(program_.Folder()).mid(before, count);
    }

    static void PlaceMarker() {
        QFile marker(kPortalPicture);
        QFile::remove(kPortalPicture);
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly) && marker.write(kMarker) == kMarker.size());
    }

    static bool ScreenshotPortalLeftAlone() {
        QFile marker(kPortalPicture);
        return marker.open(QIODevice::ReadOnly) && marker.readAll() == kMarker;
    }

    QImage Shot(const QString& name) {
        QImageReader reader(program_.Folder() + name);
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }

    // The picture shows the known background in the compared area.
    void ExpectScreen(const QString& name) {
        const QImage shot = Shot(name);
        ASSERT_EQ(shot.size(), QSize(kOutputWidth, kOutputHeight)) << name.toStdString();
        const auto difference = FirstDifference(shot, kCompareArea);
        EXPECT_FALSE(difference) << name.toStdString() << ": " << *difference;
    }
    bool ShowsThePointer(const QString& name) { return FirstDifference(Shot(name), kPointerBox).has_value(); }

    ScreenCastCalls calls_;
    ProgramCopy program_;
    QProcess pointer_;
    QString stale_;
};

// The rig's compositor draws its cursor into the output itself (no GPU, no cursor plane), so
// every capture shows it: that the pointer is left out is seen in what the session asked for.
TEST_F(ScreenCastOnSway, TimedShotsAreTheScreenPixelForPixelAndLeaveThePointerOut) {
    StartStreaming(TimedShotSettings(program_, false));
    const QStringList shots = NextShots(3);
    ASSERT_EQ(shots.size(), 3) << program_.Output();
    for (const QString& shot : shots) ExpectScreen(shot);
    EXPECT_EQ(calls_.LastCursorMode(), 1) << "the cursor hidden";
    EXPECT_TRUE(ScreenshotPortalLeftAlone()) << "a shot went through the Screenshot portal";
    EXPECT_TRUE(program_.ReadSettings().contains("BMPTrue=1")) << "the user's settings were lost";
}

TEST_F(ScreenCastOnSway, IncluirPonteiroPutsThePointerWhereTheVirtualPointerStands) {
    StartStreaming(TimedShotSettings(program_, true));
    const QStringList shots = NextShots(2);
    ASSERT_EQ(shots.size(), 2) << program_.Output();
    for (const QString& shot : shots) {
        ExpectScreen(shot);
        EXPECT_TRUE(ShowsThePointer(shot)) << shot.toStdString();
    }
    EXPECT_EQ(calls_.LastCursorMode(), 2) << "the cursor embedded";
    EXPECT_TRUE(ScreenshotPortalLeftAlone()) << "a shot went through the Screenshot portal";
}

TEST_F(ScreenCastOnSway, AKeptTokenThatNoLongerRestoresIsReplaced) {
    stale_ = QStringLiteral("0b5e7a1e-0000-4000-8000-000000000000");
    StartStreaming(TimedShotSettings(program_, false, "PermissaoCaptura=" + stale_.toUtf8() + "\r\n"));
    const QStringList shots = NextShots(1);
    ASSERT_EQ(shots.size(), 1) << program_.Output();
    ExpectScreen(shots.front());
    EXPECT_TRUE(ScreenshotPortalLeftAlone()) << "a shot went through the Screenshot portal";
}

TEST_F(ScreenCastOnSway, ThePortalGoneMidRunLeavesWholeShotsAndTheSettings) {
    StartStreaming(TimedShotSettings(program_, false));
    ASSERT_EQ(NextShots(1).size(), 1) << program_.Output();
    const QByteArray settings = program_.ReadSettings();
    for (const QString& portal : {QStringLiteral("xdg-desktop-portal"), QStringLiteral("xdg-desktop-portal-wlr")})
        for (const qint64 pid : RigProcesses(portal)) ::kill(pid_t(pid), SIGKILL);
    const int before = int(Shots(program_.Folder()).size());
    // The next shot falls back to the Screenshot portal (started anew by the bus) or tells the
    // user that there is no picture; either way the program goes on.
    ASSERT_TRUE(PollUntil([&] { return Shots(program_.Folder()).size() > before + 1 || !WindowTitles().isEmpty(); }, 90s))
        << program_.Output();
    EXPECT_TRUE(program_.Running()) << program_.Output();
    const QStringList shots = Shots(program_.Folder());
    for (const QString& shot : shots.mid(0, shots.size() - 1)) ExpectScreen(shot);
    // A session opened anew keeps its new token; nothing else changes.
    EXPECT_EQ(WithoutToken(program_.ReadSettings()), WithoutToken(settings));
}

// Run on two outputs with the cast given the second one: the shots are still the primary
// output's, which the Screenshot portal gives, and no grant for the other monitor is kept.
// The rig's wlr backend tells 0,0 as every monitor's place, so the second output is told
// apart by its size here.
TEST_F(ScreenCastOnSway, ACastOfAnotherMonitorGivesWayToTheScreenshotPortal) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "the rig has one output (run with --outputs 2)";
    // A shot of the other monitor would show green instead of the known background. The
    // pointer stays put when the focus moves between the outputs.
    ASSERT_EQ(RunTool(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-2 mode 1600x900 bg #00ff00 solid_color; "
                                                                 "mouse_warping none")})
                  .status,
              0);
    // The change redraws the backgrounds and may have moved the pointer.
    ASSERT_TRUE(Pointer({QStringLiteral("move"), QString::number(kPointerSpot.x()), QString::number(kPointerSpot.y())}));
    ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "background not shown";
    program_.WriteSettings(TimedShotSettings(program_, false));
    program_.Start();
    ASSERT_TRUE(PollUntil([&] { return program_.Output().find("other than the primary") != std::string::npos; }))
        << program_.Output();
    const QStringList shots = NextShots(2);
    ASSERT_EQ(shots.size(), 2) << program_.Output();
    for (const QString& shot : shots) ExpectScreen(shot);
    EXPECT_FALSE(ScreenshotPortalLeftAlone()) << "the shots did not go through the Screenshot portal";
    EXPECT_EQ(KeptToken(program_.ReadSettings()), QString()) << "a grant for the other monitor was kept";
    EXPECT_TRUE(program_.Running()) << program_.Output();
}

// The desktop's own switch makes the program take sway for a compositor that marks every frame
// of a cast as shared (GNOME). The first grant, with the window shown, only keeps the token: the
// cast's node goes at once, and a shot meanwhile goes through the Screenshot portal. The
// timer armed in the tray restores the session with the token and the timed shots come from
// its frames; the window back closes it, the tray again opens it anew.
TEST_F(ScreenCastOnSway, WhereFramesCarryASharingIndicatorTheCastIsOpenOnlyForTimedShotsFromTheTray) {
    ASSERT_EQ(VideoSources(), 0) << "another cast runs on the rig";
    program_.WriteSettings(TimedShotSettings(program_, false).replace("Tray=1", "Tray=0"));
    QProcessEnvironment switched;
    switched.insert(QStringLiteral("PICTAVAN_CAST_INDICATOR_TEST"), QStringLiteral("1"));
    program_.Start(switched);
    ASSERT_TRUE(PollUntil([&] { return !KeptToken(program_.ReadSettings()).isEmpty(); })) << program_.Output();
    EXPECT_TRUE(PollUntil([] { return VideoSources() == 0; })) << "the granted cast stayed open\n" << program_.Output();

    PlaceMarker();
    const int before = int(Shots(program_.Folder()).size());
    ASSERT_EQ(program_.RunAgain({QStringLiteral("--shot")}), 0) << program_.Output();
    ASSERT_TRUE(PollUntil([&] { return Shots(program_.Folder()).size() > before; })) << program_.Output();
    EXPECT_FALSE(ScreenshotPortalLeftAlone()) << "the shot with the window shown came from a cast";
    EXPECT_EQ(VideoSources(), 0);

    // Each click, then back outside the compared area: the rig's compositor draws its cursor
    // into every frame.
    const auto clickAt = [](QPoint spot) {
        return Pointer({QStringLiteral("move"), QString::number(spot.x()), QString::number(spot.y()), QStringLiteral("click"),
                        QStringLiteral("left"), QStringLiteral("move"), QString::number(kPointerSpot.x()),
                        QString::number(kPointerSpot.y())});
    };
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round == 1 ? "first time in the tray" : "again");
        ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("Orvik Pictavan")); }));
        // The window's "_" button, 362..385 × 14..39 of its client area.
        ASSERT_TRUE(clickAt(RectOf(*WindowTitled(QStringLiteral("Orvik Pictavan"))).topLeft() + QPoint(373, 26)));
        ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << program_.Output();
        ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "the screen came back";
        const QStringList shots = NextShots(2);
        ASSERT_EQ(shots.size(), 2) << program_.Output();
        for (const QString& shot : shots) ExpectScreen(shot);
        EXPECT_TRUE(ScreenshotPortalLeftAlone()) << "a timed shot went through the Screenshot portal\n" << program_.Output();
        EXPECT_EQ(VideoSources(), 1);
        EXPECT_EQ(calls_.Restores(), round) << "not restored with the kept token";

        // The tray icon at the right end of swaybar brings the window back.
        ASSERT_TRUE(clickAt({1910, 10}));
        EXPECT_TRUE(PollUntil([] { return VideoSources() == 0; })) << "the cast stayed open with the window shown\n"
                                                                  << program_.Output();
    }
    EXPECT_TRUE(program_.Running()) << program_.Output();
}

}  // namespace
}  // namespace wayland_rig
