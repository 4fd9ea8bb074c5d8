// What the windows need of the desktop's window system besides the screen: the tray, whether
// windows may be placed, and the steps around hiding and showing a window.
#pragma once

#include <QGuiApplication>
#include <QtGui/qwindowdefs.h>

#include <functional>
#include <optional>

class QScreen;

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // Is there a tray (notification area) to put the program's icon in? The tray icon is
    // made only once this has said yes: the toolkit keeps the kind of tray it finds at the
    // first icon.
    virtual bool TrayAvailable() = 0;

    // From now on `trayMayHaveCome` is called from the event loop when a tray host may have
    // come (a session's panel starts after the programs it starts); TrayAvailable() tells.
    // A host the desktop does not announce is seen only by asking TrayAvailable() again.
    virtual void WatchForTray(std::function<void()> trayMayHaveCome) { (void)trayMayHaveCome; }

    // Does the desktop let a program place its windows? When it does not, the position read
    // from the settings file is kept as read and written back unchanged.
    virtual bool PlacesWindows() = 0;

    // Returns once `window`, just hidden, is gone from the screen, together with anything the
    // desktop drew around it (a window manager's frame), so that no pixel of it is in a
    // picture taken next; a desktop held up for long is not waited for without end.
    virtual void WaitUntilHidden(WId window) = 0;

    // Has `window` mapped in the normal state from now on, after the window manager brought
    // it back from minimised by itself.
    virtual void MarkMapsNormal(WId window) = 0;

    // Around a shot's hide: `window` is made see-through right before it is hidden, so that a
    // compositing manager that animates a hidden window out (a fade) has nothing of it left to
    // show, and opaque again right before it is shown. Nothing where the desktop has no such
    // notion.
    virtual void SetSeeThrough(WId window, bool seeThrough) {
        (void)window;
        (void)seeThrough;
    }

    // For a shot, where showing `window` again would take the keyboard focus from the window
    // that has it and the desktop lets no program give it back (GNOME): `window` is made
    // invisible where it is, still shown, and this returns once the screen is drawn without
    // it. False where the window is to be hidden instead, as everywhere else.
    virtual bool MakeInvisibleInPlace(WId window) {
        (void)window;
        return false;
    }

    // Ends MakeInvisibleInPlace: the caller has the window drawn at once after this.
    virtual void EndInvisibleInPlace(WId window) { (void)window; }

    // Right before a window of ours that did not have the keyboard focus is shown again without
    // asking for it, where the desktop gives it the focus all the same (one that focuses every
    // window it maps): the window that has the focus now gets it back. Nothing where a window
    // comes back without the focus by itself (X11).
    virtual void KeepFocusWhereItIs() {}

    // Does `window` have the keyboard focus right now, as the desktop tells it? Nothing where
    // the desktop does not tell; the toolkit's own idea then has to do, which comes a moment
    // behind a change of focus.
    virtual std::optional<bool> HasKeyboardFocus(WId window) {
        (void)window;
        return std::nullopt;
    }

    // Does the desktop tell a window that it is minimised, and when that ends? Where it does
    // not (Wayland), a window brought back from minimised is seen only by its getting the
    // focus again.
    virtual bool ReportsMinimised() = 0;

    // The screen that whole-screen shots and the area pick are of: the one the windowing
    // system calls primary, where it names one.
    virtual QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }
};
