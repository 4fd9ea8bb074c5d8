// The Wayland backend: the screen through the portals and the compositors' own interfaces,
// Print through the GlobalShortcuts portal where the desktop offers it, the tray through
// StatusNotifierItem, and what Wayland does not give a program (placing its windows)
// answered as such. The running instance is found by its bus name, outside this backend
// (platform/dbus).
#pragma once

#include "platform/desktop.h"

#include <QString>

#include <memory>

class WaylandDesktop : public IDesktop {
public:
    // `applicationId`: the desktop entry's name without ".desktop".
    explicit WaylandDesktop(QString applicationId);
    ~WaylandDesktop() override;

    IScreenSource& Screen() override;
    IHotKey& PrintKey() override;
    IWindowSystem& Windows() override;
    IInstanceChannel& Instances() override;
    // Tells the portal the application id, where it has a registry for it, before any other
    // portal call.
    void Start() override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    QString applicationId_;
};
