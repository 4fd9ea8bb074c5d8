// KWin activates a window it maps (unless its focus stealing prevention is set high): a window
// of ours shown again after a shot would take the keyboard focus from the program the user was
// in. Right before the show, a KWin script is loaded that remembers the active window and,
// when KWin activates a window of this process, activates the remembered one again at once,
// inside KWin, in the same step. The script is unloaded a moment later.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

class KWinFocusReturn {
public:
    explicit KWinFocusReturn(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KWinFocusReturn();
    KWinFocusReturn(const KWinFocusReturn&) = delete;
    KWinFocusReturn& operator=(const KWinFocusReturn&) = delete;

    // Right before a window of ours is shown again while another program's window is active.
    void KeepFocusWhereItIs();

private:
    void Unload();

    QDBusConnection bus_;
    QString loaded_;  // the loaded script's name; empty when none is
    std::unique_ptr<QObject> unloadTimer_;
};

// The script that gives the focus back from the first window of process `pid` that KWin
// activates to the window active when it runs (ECMAScript 5, for KWin 5 and 6 alike).
QString FocusReturnScript(qint64 pid);
