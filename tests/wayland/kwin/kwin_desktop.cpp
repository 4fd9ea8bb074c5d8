#include "kwin_desktop.h"

#include "rig_support.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QUuid>

#include <atomic>

namespace wayland_rig {


bool RunKWinScript(const QString& source) {
    const QString name = QStringLiteral("pictavan-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QFile file(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/") + name + QStringLiteral(".js"));
    if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0) return false;
    file.close();
    QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                             QStringLiteral("org.kde.kwin.Scripting"));
    const QDBusReply<int> loaded = scripting.call(QStringLiteral("loadScript"), file.fileName(), name);
    bool ran = false;
    if (loaded.isValid() && loaded.value() >= 0) {
        // KWin 5 answers a script's run once the script has run.
        QDBusInterface script(QStringLiteral("org.kde.KWin"), QStringLiteral("/%1").arg(loaded.value()),
                              QStringLiteral("org.kde.kwin.Script"));
        ran = script.call(QStringLiteral("run")).type() != QDBusMessage::ErrorMessage;
        scripting.call(QStringLiteral("unloadScript"), name);
    }
    file.remove();
    return ran;
}

// KWin 5 runs scripts as ECMAScript 5.
bool RestoreFromTaskBar(const QString& title) {
    return RunKWinScript(QStringLiteral(R"js(
        var windows = workspace.clientList();
        for (var i = 0; i < windows.length; ++i) {
            if (windows[i].caption.indexOf("%1") !== 0) continue;
            windows[i].minimized = false;
            workspace.activeClient = windows[i];
        })js")
                             .arg(title));
}

std::optional<QStringList> ShownWindows() {
    // The script calls back over the bus with the titles, one a line.
    // It may come on the bus's own thread: the titles are read once `came` says they are in.
    class Answer : public QDBusVirtualObject {
    public:
        QString titles;
        std::atomic<bool> came = false;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            titles = message.arguments().value(0).toString();
            came = true;
            connection.send(message.createReply());
            return true;
        }
    } answer;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QStringLiteral("/pictavan/windows");
    if (!bus.registerVirtualObject(path, &answer)) return std::nullopt;
    const bool ran = RunKWinScript(QStringLiteral(R"js(
        var windows = workspace.clientList(), shown = [];
        for (var i = 0; i < windows.length; ++i)
            if (!windows[i].minimized)
                shown.push(windows[i].caption + " (" + windows[i].width + "x" + windows[i].height + ")");
        callDBus("%1", "%2", "org.pictavan.Test", "Windows", shown.join("\n"));)js")
                                       .arg(bus.baseService(), path));
    const bool answered = ran && PollUntil([&] { return answer.came.load(); });
    bus.unregisterObject(path);
    if (!answered) return std::nullopt;
    return answer.titles.isEmpty() ? QStringList{} : answer.titles.split(QLatin1Char('\n'));
}

}  // namespace wayland_rig
