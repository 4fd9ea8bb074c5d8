// The Wayland backend: the screen through the Screenshot portal, the tray through
// StatusNotifierItem, and what Wayland does not give a program (a global Print key, placing
// its windows) answered as such.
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
