// The X11 window system as the windows see it: a tray when a tray host owns the tray
// selection or a StatusNotifierItem host is on the session bus, windows placed where the
// program asks, and the toolkit's requests flushed.
#pragma once

#include "platform/tray_host/tray_host_watch.h"
#include "platform/window_system.h"

class X11WindowSystem : public IWindowSystem {
public:
    X11WindowSystem();
    bool TrayAvailable() override;
    void WatchForTray(std::function<void()> trayMayHaveCome) override;
    bool PlacesWindows() override { return true; }
    void WaitUntilHidden(WId window) override;
    void MarkMapsNormal(WId window) override;
    void SetSeeThrough(WId window, bool seeThrough) override;
    std::optional<bool> HasKeyboardFocus(WId window) override;
    bool ReportsMinimised() override { return true; }

private:
    TrayHostWatch tray_;
};
