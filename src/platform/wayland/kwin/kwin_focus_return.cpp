#include "kwin_focus_return.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDebug>
#include <QDir>
#include <QTemporaryFile>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// Long enough for KWin to map and activate the window shown again; a click of the user's on
// our window later than that is never undone.
constexpr int kUnloadAfterMs = 1500;
constexpr int kCallTimeoutMs = 1000;

// KWin 6 names a loaded script's object /Scripting/ScriptN, KWin 5 /N.
bool RunLoadedScript(const QDBusConnection& bus, int id) {
    for (const QString& path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        QDBusInterface script(kService, path, QStringLiteral("org.kde.kwin.Script"), bus);
        script.setTimeout(kCallTimeoutMs);
        // KWin answers once the script has run: its handler is in place when the call returns.
        if (script.isValid() && script.call(QStringLiteral("run")).type() == QDBusMessage::ReplyMessage) return true;
    }
    return false;
}

}  // namespace

QString FocusReturnScript(qint64 pid) {
    // KWin 6 calls the active window activeWindow and its signal windowActivated; KWin 5
    // activeClient and clientActivated.
    return QStringLiteral(R"js(
(function () {
    var six = workspace.windowActivated !== undefined;
    var previous = six ? workspace.activeWindow : workspace.activeClient;
    if (!previous || previous.pid === %1) return;
    var activated = six ? workspace.windowActivated : workspace.clientActivated;
    var giveBack = function (window) {
        if (!window || window.pid !== %1) return;
        activated.disconnect(giveBack);
        if (six) workspace.activeWindow = previous; else workspace.activeClient = previous;
    };
    activated.connect(giveBack);
})();
)js")
        .arg(pid);
}

KWinFocusReturn::KWinFocusReturn(QDBusConnection bus) : bus_(std::move(bus)) {}

KWinFocusReturn::~KWinFocusReturn() { Unload(); }

void KWinFocusReturn::Remember() {
    Unload();
    // KWin reads the file when the script runs, which the call below waits for.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pictavan-focus-XXXXXX.js"));
    if (!file.open() || file.write(FocusReturnScript(QCoreApplication::applicationPid()).toUtf8()) < 0 || !file.flush())
        return;
    const QString name = QStringLiteral("pictavan-focus-%1").arg(QCoreApplication::applicationPid());
    QDBusInterface scripting(kService, QStringLiteral("/Scripting"), kScriptingInterface, bus_);
    scripting.setTimeout(kCallTimeoutMs);
    const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), file.fileName(), name);
    if (!id.isValid() || id.value() < 0) {
        qInfo().noquote() << "KWin did not load the script that gives the focus back:" << id.error().message();
        return;
    }
    loaded_ = name;
    if (!RunLoadedScript(bus_, id.value())) {
        qInfo() << "KWin did not run the script that gives the focus back";
        Unload();
    }
}

void KWinFocusReturn::ReturnOnceShown() {
    if (loaded_.isEmpty()) return;
    unloadTimer_ = std::make_unique<QObject>();
    QTimer::singleShot(kUnloadAfterMs, unloadTimer_.get(), [this] { Unload(); });
}

void KWinFocusReturn::Unload() {
    if (unloadTimer_) unloadTimer_.release()->deleteLater();
    if (loaded_.isEmpty()) return;
    QDBusInterface scripting(kService, QStringLiteral("/Scripting"), kScriptingInterface, bus_);
    scripting.setTimeout(kCallTimeoutMs);
    scripting.call(QDBus::NoBlock, QStringLiteral("unloadScript"), loaded_);
    loaded_.clear();
}
