/*
 * Runs outside programs through QProcess or asks the session bus, and turns what comes back into
 * pictures, window nodes, titles and counts. RunTool blocks the caller and suits short queries,
 * while PollUntil keeps the event loop turning and carries the waits during which this process may
 * have to react. Queries keep no state, so each call sees the desktop afresh. BusWatch and
 * TrayHost instead hold a child process for as long as they live, and their constructors return
 * only once it is ready or the wait has failed.
 */
#include "rig_support.h"

#include "known_background.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

namespace wayland_rig {

// The timeout applies to starting and to finishing separately, so a call can take up to twice as
// long. No events of this process are handled meanwhile.
ToolResult RunTool(const QString& program, const QStringList& arguments, Milliseconds timeout) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(int(timeout.count()))) return {};
    // A tool that reads standard input sees its end at once instead of waiting until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // After a crash the exit code means nothing, so it is reported as -1 too.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {status, process.readAllStandardOutput(), process.readAllStandardError()};
}

bool PollUntil(const std::function<bool()>& done, Milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // The condition is asked before the clock, so it runs at least once even with a zero timeout,
    // and a success during the last sleep still counts.
    while (!done()) {
        if (clock.elapsed() >= timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; without the sleep the loop would
        // spin.
        QThread::msleep(10);
    }
    return true;
}

QImage GrimPicture(bool withPointer) {
    QStringList arguments{QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")};
    if (withPointer) arguments.prepend(QStringLiteral("-c"));
    const ToolResult grim = RunTool(QStringLiteral("grim"), arguments);
    if (grim.status != 0) return {};
    return QImage::fromData(grim.output, "PPM");
}

std::optional<std::string> FirstDifference(const QImage& picture, const QRect& area) {
    // A null picture, as from a failed grab, ends here as "0x0" and no pixel is read.
    if (!QRect(QPoint(0, 0), picture.size()).contains(area)) return "the picture is only " +
        std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    // QRect's bottom and right are inclusive, hence <=: an area at 10,20 of size 3x2 covers x 10
    // to 12 and y 20 to 21.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops alpha: 0xFF336699 becomes 0x336699.
            const std::uint32_t got = picture.pixel(x, y) & 0xFFFFFFu;
            const std::uint32_t want = BackgroundAt(x, y);
            if (got != want) {
                char text[80];
                std::snprintf(text, sizeof text, "%d,%d: got %06X, want %06X", x, y, unsigned(got), unsigned(want));
                return std::string(text);
            }
        }
    }
    return std::nullopt;
}

bool Pointer(const QStringList& actions) {
    const QString client = qEnvironmentVariable("PICTAVAN_VIRTUAL_POINTER", QStringLiteral("virtual_pointer"));
    // Our own windows must go on handling their events while the pointer moves.
    QProcess process;
    process.start(client, actions);
    if (!PollUntil([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QList<QJsonObject> Windows() {
    const ToolResult tree =
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")});
    QList<QJsonObject> windows;
    // A std::function, because the lambda has to call itself. A node comes before its children,
    // which sets the order of the list; if swaymsg fails, the root is an empty object and the list
    // stays empty.
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        // Containers of programs' windows carry the program's process id.
        if (node.value(QStringLiteral("pid")).toInt() > 0) windows << node;
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(tree.output).object());
    return windows;
}

QStringList WindowTitles() {
    QStringList titles;
    for (const QJsonObject& window : Windows()) titles << window.value(QStringLiteral("name")).toString();
    return titles;
}

std::optional<QJsonObject> WindowTitled(const QString& title) {
    for (const QJsonObject& window : Windows())
        if (window.value(QStringLiteral("name")).toString() == title) return window;
    return std::nullopt;
}

// Missing numbers read as 0, so a node without a rect gives an empty one at the origin.
QRect RectOf(const QJsonObject& window) {
    const QJsonObject rect = window.value(QStringLiteral("rect")).toObject();
    return {rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
            rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

QStringList TrayItems() {
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QVariant> items = watcher.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                    QStringLiteral("RegisteredStatusNotifierItems"));
    // A failed call gives the same empty list as a tray without icons.
    return items.isValid() ? items.value().toStringList() : QStringList{};
}

BusWatch::BusWatch(const QStringList& rules) {
    monitor_.start(QStringLiteral("dbus-monitor"), QStringList{QStringLiteral("--session")} + rules);
    // It says it has given up its name once it listens.
    listening_ = PollUntil([&] { return Output().contains("NameLost"); });
}

BusWatch::~BusWatch() {
    monitor_.kill();
    monitor_.waitForFinished();
}

// Reading drains the process's buffer, so the text is gathered in output_. The reference is to
// that same buffer, which grows with later calls.
const QByteArray& BusWatch::Output() { return output_ += monitor_.readAllStandardOutput(); }

int BusWatch::Calls(const QString& member) {
    // The multiline option lets ^ and $ match at each line. The $ keeps longer names out: counting
    // "Get" skips a line ending in "member=GetAll".
    const QRegularExpression call(QStringLiteral("^method call .*member=%1$").arg(member),
                                  QRegularExpression::MultilineOption);
    return int(QString::fromUtf8(Output()).count(call));
}

namespace {

bool HostRegistered() {
    // Made anew on each poll, so that a watcher that appears later is found.
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"));
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace

TrayHost::TrayHost() {
    const QString config = folder_.filePath(QStringLiteral("config.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"layer": "top", "position": "top", "height": 24, "modules-right": ["tray"]})") < 0)
        return;
    // Closing flushes the text to disk before waybar reads it.
    file.close();
    bar_.setProcessChannelMode(QProcess::MergedChannels);
    // No style sheet: the bar is drawn plain, nothing is looked up.
    bar_.start(QStringLiteral("waybar"), {QStringLiteral("-c"), config, QStringLiteral("-s"), QStringLiteral("/dev/null")});
    // The poll also stops when the bar exits, to save waiting out the time-out; the last check
    // tells that case from a registered host.
    ready_ = bar_.waitForStarted() && PollUntil([this] { return HostRegistered() || bar_.state() != QProcess::Running; }) &&
             bar_.state() == QProcess::Running;
}

// Asks the bar to quit and kills it only after five seconds. folder_ is declared before bar_, so
// the configuration is removed after the process is gone.
TrayHost::~TrayHost() {
    bar_.terminate();
    if (!bar_.waitForFinished(5000)) {
        bar_.kill();
        bar_.waitForFinished();
    }
}

// Unlike BusWatch::Output, this returns only what was printed since the last call.
std::string TrayHost::Output() { return bar_.readAll().toStdString(); }

}  // namespace wayland_rig
