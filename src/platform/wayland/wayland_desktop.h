// The Wayland backend: the screen through the portals and the compositors' own interfaces,
// Print through the GlobalShortcuts portal where the desktop offers it, the tray through
// StatusNotifierItem, and what Wayland does not give a program (placing its windows)
// answered as such.
#pragma once

#include "platform/desktop.h"

#include <memory>

class WaylandDesktop : public IDesktop {
public:
    WaylandDesktop();
    ~WaylandDesktop() override;

    IScreenSource& Screen() override;
    IHotKey& PrintKey() override;
    IWindowSystem& Windows() override;
    IInstanceChannel& Instances() override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
