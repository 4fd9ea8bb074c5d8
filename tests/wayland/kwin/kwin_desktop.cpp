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
namespace {

// The scripting API's names for the windows differ: KWin 6 says window where KWin 5 said
// client. Each test script finds these under one name.
const QString kBothKWins = QStringLiteral(R"js(
    var kwinSix = workspace.windowList !== undefined;
    function allWindows() { return kwinSix ? workspace.windowList() : workspace.clientList(); }
    function activeWindow() { return kwinSix ? workspace.activeWindow : workspace.activeClient; }
    function activate(window) { if (kwinSix) workspace.activeWindow = window; else workspace.activeClient = window; }
)js");

// KWin 6 names a loaded script's object /Scripting/ScriptN, KWin 5 /N; either answers a run
// once the script has run.
bool RunLoaded(int id) {
    for (const QString& path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        QDBusInterface script(QStringLiteral("org.kde.KWin"), path, QStringLiteral("org.kde.kwin.Script"));
        if (script.isValid() && script.call(QStringLiteral("run")).type() == QDBusMessage::ReplyMessage) return true;
    }
    return false;
}

}  // namespace

bool RunKWinScript(const QString& source) {
    const QString name = QStringLiteral("pictavan-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QFile file(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/") + name + QStringLiteral(".js"));
    if (!file.open(QIODevice::WriteOnly) || file.write((kBothKWins + source).toUtf8()) < 0) return false;
    file.close();
    QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                             QStringLiteral("org.kde.kwin.Scripting"));
    const QDBusReply<int> loaded = scripting.call(QStringLiteral("loadScript"), file.fileName(), name);
    bool ran = false;
    if (loaded.isValid() && loaded.value() >= 0) {
        ran = RunLoaded(loaded.value());
        scripting.call(QStringLiteral("unloadScript"), name);
    }
    file.remove();
    return ran;
}

// KWin 5 runs scripts as ECMAScript 5.
bool RestoreFromTaskBar(const QString& title) {
    return RunKWinScript(QStringLiteral(R"js(
        var windows = allWindows();
        for (var i = 0; i < windows.length; ++i) {
            if (windows[i].caption.indexOf("%1") !== 0) continue;
            windows[i].minimized = false;
            activate(windows[i]);
        })js")
                             .arg(title));
}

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
        var windows = allWindows(), shown = [];
        for (var i = 0; i < windows.length; ++i)
            if (!windows[i].minimized)
                shown.push(windows[i].caption + " (" + windows[i].width + "x" + windows[i].height + ")");)js"),
                                                  QStringLiteral("shown.join(\"\\n\")"));
    if (!titles) return std::nullopt;
    return titles->isEmpty() ? QStringList{} : titles->split(QLatin1Char('\n'));
}

std::optional<QString> ActiveWindowTitle() {
    return AskKWin(QString(), QStringLiteral("activeWindow() ? activeWindow().caption : \"\""));
}

}  // namespace wayland_rig
