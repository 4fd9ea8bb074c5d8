// The whole program on the sway rig, driven as a user would: its tray icon on swaybar
// (StatusNotifierItem) brings the window back when clicked, and the notice about the Print
// key comes once.
#include "rig_support.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace wayland_rig {
namespace {

// The windows sway shows, by title, from its layout tree.
QStringList WindowTitles() {
    const ToolResult tree = RunTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")});
    QStringList titles;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        // Containers of programs' windows carry the program's process id.
        if (node.value(QStringLiteral("pid")).toInt() > 0) titles << node.value(QStringLiteral("name")).toString();
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(tree.output).object());
    return titles;
}

QStringList TrayItems() {
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QVariant> items = watcher.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                    QStringLiteral("RegisteredStatusNotifierItems"));
    return items.isValid() ? items.value().toStringList() : QStringList{};
}

// A private copy of the built program in a fresh folder (its settings file lands there),
// started and stopped by the test.
class ProgramCopy {
public:
    ProgramCopy() {
        folder_ = temp_.path() + QLatin1Char('/');
        QFile::copy(QStringLiteral(PICTAVAN_PROGRAM), folder_ + QStringLiteral("pictavan"));
    }
    ~ProgramCopy() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished();
    }
    QString SettingsPath() const { return folder_ + QStringLiteral("pictavan.ini"); }
    void WriteSettings(const QByteArray& text) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QByteArray ReadSettings() const {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Start() {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(folder_ + QStringLiteral("pictavan"), {});
        ASSERT_TRUE(process_.waitForStarted());
    }
    bool Running() { return process_.state() == QProcess::Running; }
    std::string Output() { return process_.readAll().toStdString(); }

private:
    QTemporaryDir temp_;
    QString folder_;
    QProcess process_;
};

const QString kMainTitle = QStringLiteral("Orvik Pictavan");
// The settings of a user who has seen the notice already.
const QByteArray kNoticeSeen = "[Linux]\r\nAvisoPrintScreen=1\r\n";

bool Shows(const QString& title) { return WindowTitles().contains(title); }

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
    // The notice is a box of its own before the main window.
    ASSERT_TRUE(PollUntil([] { return WindowTitles() == QStringList{QStringLiteral("Information")}; }))
        << "no notice; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
        << program.Output();
    // wtype's keyboard is the seat's only one: the pause lets the box bind it first.
    ASSERT_EQ(RunTool(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("400"), QStringLiteral("-k"),
                                                QStringLiteral("Return")})
                  .status,
              0);
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    EXPECT_TRUE(program.ReadSettings().contains("AvisoPrintScreen=1")) << program.ReadSettings().toStdString();
    EXPECT_TRUE(program.ReadSettings().contains("GIF=1")) << "the user's settings were lost";
}

TEST(ProgramOnSway, TheNoticeDoesNotComeWhenRemembered) {
    ProgramCopy program;
    program.WriteSettings(kNoticeSeen);
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    EXPECT_EQ(WindowTitles(), QStringList{kMainTitle});
}

}  // namespace
}  // namespace wayland_rig
