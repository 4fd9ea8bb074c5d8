// The X11 window system as the windows see it: a tray when a tray host owns the tray
// selection, windows placed where the program asks, and the toolkit's requests flushed.
#pragma once

#include "platform/window_system.h"

class X11WindowSystem : public IWindowSystem {
public:
    bool TrayAvailable() override;
    bool PlacesWindows() override { return true; }
    void WaitUntilHidden(WId window) override;
    void MarkMapsNormal(WId window) override;
    void SetSeeThrough(WId window, bool seeThrough) override;
    std::optional<bool> HasKeyboardFocus(WId window) override;
    bool ReportsMinimised() override { return true; }
};
