#include "kwin_script.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDebug>
#include <QDir>
#include <QTemporaryFile>

#include <chrono>
#include <thread>

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
constexpr int kCallTimeoutMs = 1000;
constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kRetryAfter{20};

// KWin 6 names a loaded script's object /Scripting/ScriptN, KWin 5 /N.
bool RunLoaded(const QDBusConnection& bus, int id) {
    for (const QString& path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        QDBusInterface script(kService, path, QStringLiteral("org.kde.kwin.Script"), bus);
        script.setTimeout(kCallTimeoutMs);
        if (script.isValid() && script.call(QStringLiteral("run")).type() == QDBusMessage::ReplyMessage) return true;
    }
    return false;
}

}  // namespace

bool RunKWinScript(const QDBusConnection& bus, const QString& name, const QString& source) {
    // KWin reads the file when the script runs, which the call below waits for.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pictavan-kwin-XXXXXX.js"));
    if (!file.open() || file.write(source.toUtf8()) < 0 || !file.flush()) return false;
    QDBusInterface scripting(kService, QStringLiteral("/Scripting"), kScriptingInterface, bus);
    scripting.setTimeout(kCallTimeoutMs);
    // KWin 5.27 may hand out the number of a script just unloaded, whose object is gone: the
    // new one then has none, and is loaded again after a moment.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kRetryAfter);
        const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), file.fileName(), name);
        if (!id.isValid() || id.value() < 0) {
            qInfo().noquote() << "KWin did not load the script" << name << id.error().message();
            return false;
        }
        if (RunLoaded(bus, id.value())) return true;
        scripting.call(QStringLiteral("unloadScript"), name);
    }
    qInfo().noquote() << "KWin did not run the script" << name;
    return false;
}

void UnloadKWinScript(const QDBusConnection& bus, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/Scripting"), kScriptingInterface,
                                                       QStringLiteral("unloadScript"));
    call << name;
    bus.send(call);
}
