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

// Runs a script whose `answer` expression KWin sends back over the bus; nothing when KWin did
// not answer.
std::optional<QString> AskKWin(const QString& setUp, const QString& answerExpression) {
    // The answer may come on the bus's own thread: it is read once `came` says it is in.
    class Answer : public QDBusVirtualObject {
    public:
        QString text;
        std::atomic<bool> came = false;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            text = message.arguments().value(0).toString();
            came = true;
            connection.send(message.createReply());
            return true;
        }
    } answer;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QStringLiteral("/pictavan/answer");
    if (!bus.registerVirtualObject(path, &answer)) return std::nullopt;
    const bool ran = RunKWinScript(setUp + QStringLiteral("\ncallDBus(\"%1\", \"%2\", \"org.pictavan.Test\", \"Answer\", %3);")
                                               .arg(bus.baseService(), path, answerExpression));
    const bool answered = ran && PollUntil([&] { return answer.came.load(); });
    bus.unregisterObject(path);
    if (!answered) return std::nullopt;
    return answer.text;
}

std::optional<QStringList> ShownWindows() {
    const std::optional<QString> titles = AskKWin(QStringLiteral(R"js(
        var windows = workspace.clientList(), shown = [];
        for (var i = 0; i < windows.length; ++i)
            if (!windows[i].minimized)
                shown.push(windows[i].caption + " (" + windows[i].width + "x" + windows[i].height + ")");)js"),
                                                  QStringLiteral("shown.join(\"\\n\")"));
    if (!titles) return std::nullopt;
    return titles->isEmpty() ? QStringList{} : titles->split(QLatin1Char('\n'));
}

std::optional<QString> ActiveWindowTitle() {
    return AskKWin(QString(), QStringLiteral("workspace.activeClient ? workspace.activeClient.caption : \"\""));
}

}  // namespace wayland_rig
