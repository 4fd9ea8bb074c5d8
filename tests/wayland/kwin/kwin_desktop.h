// What the KWin rig's desktop lacks and a test adds: a tray host, and KWin's own scripting,
// through which a test does what a user does in a task bar.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace wayland_rig {

// A real StatusNotifierItem host on the rig's bus: waybar showing only its tray, which also
// keeps the StatusNotifierWatcher. Gone with the object, and the tray with it.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();

    // The host is registered with the watcher: programs started now find a tray.
    bool Ready() const { return ready_; }
    std::string Output();

private:
    QTemporaryDir folder_;
    QProcess bar_;
    bool ready_ = false;
};

// Runs `source` once as a KWin script (its JavaScript API: workspace, clients); true when
// KWin took and ran it.
bool RunKWinScript(const QString& source);

// The window whose title begins with `title` brought back from minimised and activated, as a click on its
// task bar entry does.
bool RestoreFromTaskBar(const QString& title);

// The windows KWin shows now, minimised ones left out, as KWin itself tells: each its title
// and its outer size, as "title (WxH)"; nothing when KWin did not tell.
std::optional<QStringList> ShownWindows();

// The title of the window KWin has active now, empty when none is; nothing when KWin did not
// tell.
std::optional<QString> ActiveWindowTitle();

}  // namespace wayland_rig
