// One desktop backend: everything the program needs of a desktop, bundled. The loader makes
// one at start-up (X11, or the null backend that has no screen) and the windows see only
// these interfaces. The autostart entry (autostart.h) is the same file on every desktop.
#pragma once

#include "instance_channel.h"
#include "print_key.h"
#include "screen_source.h"
#include "window_system.h"

class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual IScreenSource& Screen() = 0;
    virtual IHotKey& PrintKey() = 0;
    virtual IWindowSystem& Windows() = 0;
    virtual IInstanceChannel& Instances() = 0;

    // Once the application object exists and this process is the running instance, before
    // any window: whatever the desktop wants to hear from the program first. Returns at
    // once; an answer, if any, comes through the event loop.
    virtual void Start() {}
};
