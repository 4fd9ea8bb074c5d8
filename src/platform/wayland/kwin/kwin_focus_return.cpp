#include "kwin_focus_return.h"

#include "kwin_script.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Long enough for KWin to map and activate the window shown again; a click of the user's on
// our window later than that is never undone.
constexpr int kUnloadAfterMs = 1500;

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

void KWinFocusReturn::KeepFocusWhereItIs() {
    Unload();
    const QString name = QStringLiteral("pictavan-focus-%1").arg(QCoreApplication::applicationPid());
    if (!RunKWinScript(bus_, name, FocusReturnScript(QCoreApplication::applicationPid()))) return;
    loaded_ = name;
    unloadTimer_ = std::make_unique<QObject>();
    QTimer::singleShot(kUnloadAfterMs, unloadTimer_.get(), [this] { Unload(); });
}

void KWinFocusReturn::Unload() {
    if (unloadTimer_) unloadTimer_.release()->deleteLater();
    if (loaded_.isEmpty()) return;
    UnloadKWinScript(bus_, loaded_);
    loaded_.clear();
}
