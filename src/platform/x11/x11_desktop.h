// The program's way into an X server: the screen, the window search and the Print Screen
// hot key behind the program's own interfaces.
#pragma once

#include "platform/desktop_services.h"
#include "platform/screen_access.h"

#include <memory>

class XcbConnection;
class X11ScreenAccess;
class X11WindowSearch;
class X11HotKey;

class X11Desktop {
public:
    // Connects to the X server named by `displayName` (nullptr: $DISPLAY). Throws X11Error
    // (x11_error.h), whose text says why, when there is no server to talk to or its screen
    // cannot be read.
    static std::unique_ptr<X11Desktop> Connect(const char* displayName = nullptr);
    ~X11Desktop();

    IScreenAccess& Screen();
    IWindowSearch& WindowSearch();
    // Needs a QCoreApplication when registering; presses arrive on the registering thread.
    IHotKey& HotKey();

    // The screen with its X11-only knobs (how pixels are read), for tests and benchmarks.
    X11ScreenAccess& X11Screen() { return *screen_; }

private:
    X11Desktop() = default;

    std::unique_ptr<XcbConnection> connection_;
    std::unique_ptr<X11ScreenAccess> screen_;
    std::unique_ptr<X11WindowSearch> windowSearch_;
    std::unique_ptr<X11HotKey> hotKey_;
};
