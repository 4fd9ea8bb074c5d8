// What the tray, hot-key and settings tests watch on the desktop beside the program's own
// titled windows: whether a tray host runs, the program's icon in it and the icon's menu, a
// window's place and state, and the map and unmap events of a window as the server sends
// them (so a window that was shown for a moment and hidden again is not missed).
#pragma once

#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace e2e {

struct WindowGeometry {
    long x = -1, y = -1, width = -1, height = -1;
    bool Contains(long px, long py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// xwininfo's answer: the window's place on the root (frame excluded) and size.
WindowGeometry GeometryOf(WindowId window);
// The rectangle on the root of the window manager's frame around `client` (its decoration
// included): the outermost of the client's ancestors below the root.
WindowGeometry FrameOf(TestDisplay& display, WindowId client);
// xwininfo's "Map State": "IsViewable", "IsUnMapped" or "IsUnviewable" ("" if there is none).
std::string MapStateOf(WindowId window);
// Iconified by the window manager: WM_STATE Iconic or _NET_WM_STATE_HIDDEN.
bool Iconified(WindowId window);

// Whether a tray host owns the system tray selection of screen 0.
bool TrayHostRunning(TestDisplay& display);

// The process's icon in the tray: a visible window of its class at most 48 x 48.
std::optional<WindowId> FindTrayIcon(ProgramProcess& process);
std::optional<WindowId> WaitForTrayIcon(ProgramProcess& process, Milliseconds timeout = kWaitTimeout);

// The process's open popup menu: a visible override-redirect window of its class larger
// than an icon.
std::optional<WindowId> FindPopupMenu(ProgramProcess& process);
std::optional<WindowId> WaitForPopupMenu(ProgramProcess& process, Milliseconds timeout = kWaitTimeout);

// A visible window of the process with this size (the settings window has no title).
std::optional<WindowId> WaitForWindowOfSize(ProgramProcess& process, long width, long height,
                                            Milliseconds timeout = kWaitTimeout);

// The tray icon's menu: "&Restaurar", a separator, "&Fechar", a separator, "&Cancelar".
enum class TrayMenuItem { Restaurar, Fechar, Cancelar };
void ChooseFromMenu(WindowId menu, TrayMenuItem item);

// Counts the map and unmap events of one window from the moment it is made.
class MapEvents {
public:
    MapEvents(TestDisplay& display, WindowId window);
    // Everything the server did up to now is counted.
    int Maps();
    int Unmaps();

private:
    void Collect();

    TestDisplay& display_;
    xcb_window_t window_;
    int maps_ = 0;
    int unmaps_ = 0;
};

}  // namespace e2e
