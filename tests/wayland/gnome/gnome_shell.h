// What the tests on the GNOME rig ask of the shell: its windows (through Eval, which the
// rig's extension opens), key presses through Mutter's RemoteDesktop, and GSettings keys.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace gnome_rig {

// The shell's answer to a piece of JavaScript, or nothing when it refused or failed.
std::optional<QString> ShellEval(const QString& script);

// The titles of the windows the shell has, the shell's own aside.
QStringList WindowTitles();

// Closes the first window of that title as its title bar's close button would; false when
// there is none.
bool CloseWindow(const QString& title);

// Presses and releases a key (an X keysym: Print is 0xff61) through a RemoteDesktop session
// of its own, stopped again at once (GNOME shows its screen-sharing indicator meanwhile). The
// compositor's bindings hear it; on this rig the windows did not, with a short or a long
// session alike: windows are closed through the shell instead (CloseWindow).
bool PressKey(unsigned keysym);
inline constexpr unsigned kPrint = 0xff61;

// gsettings set SCHEMA KEY VALUE.
bool SetSetting(const QString& schema, const QString& key, const QString& value);

}  // namespace gnome_rig
