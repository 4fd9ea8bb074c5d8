// What the KWin rig's desktop lacks and a test adds: KWin's own scripting, through which a
// test does what a user does in a task bar (its tray host is waybar, rig_support.h).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wayland_rig {

// Runs `source` once as a KWin script (its JavaScript API: workspace, and allWindows(),
// activeWindow() and activate(window) alike on KWin 5 and 6); true when KWin took and ran it.
bool RunKWinScript(const QString& source);

// Runs `setUp` as a KWin script and hands back what its expression `answerExpression` came to
// (a string); nothing when KWin did not answer.
std::optional<QString> AskKWin(const QString& setUp, const QString& answerExpression);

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
