#include "kwin_close_animation.h"

#include "kwin_script.h"

#include <QCoreApplication>

QString CloseAnimationScript(qint64 pid) {
    // KWin 6 lists windows with windowList, KWin 5 with clientList. A message box of ours
    // over the main window is transient for it and stays as it is.
    return QStringLiteral(R"js(
(function () {
    var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < windows.length; ++i) {
        if (windows[i].pid !== %1 || windows[i].transient) continue;
        windows[i].skipsCloseAnimation = true;
        windows[i].opacity = 0;
    }
})();
)js")
        .arg(pid);
}

void LeaveOutOfKWinCloseAnimation(const QDBusConnection& bus) {
    const qint64 pid = QCoreApplication::applicationPid();
    const QString name = QStringLiteral("pictavan-hide-%1").arg(pid);
    if (RunKWinScript(bus, name, CloseAnimationScript(pid))) UnloadKWinScript(bus, name);
}
