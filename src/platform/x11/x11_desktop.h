// The X11 backend: the program's way into an X server, with the screen, the window search
// (the running-instance check), the Print Screen hot key and the window system behind the
// platform interfaces.
#pragma once

#include "platform/desktop.h"

#include <memory>

class XcbConnection;
class X11ScreenAccess;
class X11ScreenSource;
class X11WindowSearch;
class X11HotKey;
class X11WindowSystem;

class X11Desktop : public IDesktop {
public:
    // Connects to the X server named by `displayName` (nullptr: $DISPLAY). Throws X11Error
    // (x11_error.h), whose text says why, when there is no server to talk to or its screen
    // cannot be read.
    static std::unique_ptr<X11Desktop> Connect(const char* displayName = nullptr);
    ~X11Desktop() override;

    IScreenSource& Screen() override;
    // Needs a QCoreApplication when registering; presses arrive on the registering thread.
    IHotKey& PrintKey() override;
    IWindowSystem& Windows() override;
    IInstanceChannel& Instances() override;

    // The parts with their X11-only knobs, for tests and benchmarks.
    X11ScreenAccess& X11Screen() { return *screen_; }
    X11WindowSearch& WindowSearch() { return *windowSearch_; }
    X11HotKey& HotKey() { return *hotKey_; }

private:
    X11Desktop();

    std::unique_ptr<XcbConnection> connection_;
    std::unique_ptr<X11ScreenAccess> screen_;
    std::unique_ptr<X11ScreenSource> screenSource_;
    std::unique_ptr<X11WindowSearch> windowSearch_;
    std::unique_ptr<X11HotKey> hotKey_;
    std::unique_ptr<X11WindowSystem> windowSystem_;
};
