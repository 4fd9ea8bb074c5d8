// What the tests on the GNOME rig ask of the shell: its windows (through Eval, which the
// rig's extension opens), key presses through Mutter's RemoteDesktop, and GSettings keys.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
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

// Where the AppIndicator extension shows the tray item in the top bar; nothing without one.
std::optional<QRect> TrayIconRect();

// Opens the tray item's menu in the top bar, as the AppIndicator extension does on a single
// left click (a double click activates the item), and gives its entries' labels, the
// separators left out; empty without an item.
QStringList OpenTrayMenu();
// Chooses the open menu's entry of that label the way the extension does when it is clicked
// (its menu's "clicked" event for the entry). Pointer clicks cannot be made here: Mutter
// offers absolute pointer motion only within a screen cast, and relative motion did not move
// the pointer across the top bar on this rig.
bool ChooseTrayMenuEntry(const QString& label);

// The window of that title as the shell has it: minimised, or showing on its workspace.
struct ShellWindow {
    bool minimised = false;
    bool showing = false;
};
std::optional<ShellWindow> FindWindow(const QString& title);
// Activates the window of that title, as a click on it in the overview or the dash does.
bool ActivateWindow(const QString& title);

// Moves the frame of the window of that title to `topLeft`, as a drag of its title bar does.
bool MoveWindow(const QString& title, QPoint topLeft);

// The title of the window that has the keyboard focus, empty when none has it; nothing when
// the shell did not answer.
std::optional<QString> FocusedTitle();
// The frame of the window of that title on the screen; nothing when there is none.
std::optional<QRect> WindowFrame(const QString& title);
// The shell's own picture of the screen now, without the pointer (unsafe mode opens
// org.gnome.Shell.Screenshot to the tests); null when it gave none.
QImage ShellPicture();

// The sizes of the windows the shell has: each window's frame and its buffer (the frame
// with the client's shadow margins).
QList<QSize> WindowSizes();

// Whether GNOME's screenshot UI (the Screenshot portal's interactive dialog) is open, and in
// window mode.
struct ScreenshotUi {
    bool open = false;
    bool windowMode = false;
};
ScreenshotUi ScreenshotUiState();

// Whether the top bar shows GNOME's screen-sharing indicator (while any cast or RemoteDesktop
// session runs); nothing when the shell did not answer.
std::optional<bool> SharingIndicatorShown();

// Whether the shell shows a system access dialog ("Allow … to Take Screenshots?").
bool AccessDialogShown();
// Answers it as its "Allow" button does; false when none shows.
bool AllowInAccessDialog();

// Whether the permission store holds the Screenshot portal's grant for `applicationId`.
bool ScreenshotGranted(const QString& applicationId);

// The main window's title, as the shell lists it.
inline const QString kMainTitle = QStringLiteral("Orvik Pictavan");
// The screen cast grant the rig keeps in the permission store for the program
// (--grant-screencast), and the token the program's settings give for it.
inline constexpr const char* kCastToken = "7e3f1c2a-5b6d-4e8f-9a0b-1c2d3e4f5a6b";

// gsettings set SCHEMA KEY VALUE.
bool SetSetting(const QString& schema, const QString& key, const QString& value);

}  // namespace gnome_rig
