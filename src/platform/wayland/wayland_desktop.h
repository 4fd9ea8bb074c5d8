// The program's way into a Wayland session: the screen through the portals, and the
// services that Wayland does not give a program (a global Print key, window titles of other
// programs) in the form the windows expect.
#pragma once

#include "platform/desktop_services.h"
#include "wayland_screen.h"

#include <memory>

class WaylandDesktop {
public:
    // True when the program runs on a Wayland session (WAYLAND_DISPLAY set, or
    // XDG_SESSION_TYPE=wayland).
    static bool SessionIsWayland();

    WaylandDesktop();
    ~WaylandDesktop();

    IScreenAccess& Screen() { return screen_; }
    IWindowSearch& WindowSearch();
    IHotKey& HotKey();

    // Makes the compositor act on the toolkit's pending window requests.
    static void SyncWindows();

private:
    WaylandScreen screen_;
    std::unique_ptr<IWindowSearch> windowSearch_;
    std::unique_ptr<IHotKey> hotKey_;
};
