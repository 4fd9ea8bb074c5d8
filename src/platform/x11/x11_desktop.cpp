#include "x11_desktop.h"

#include "x11_hot_key.h"
#include "x11_screen.h"
#include "x11_screen_source.h"
#include "x11_window_search.h"
#include "x11_window_system.h"
#include "xcb_connection.h"

X11Desktop::X11Desktop() = default;

std::unique_ptr<X11Desktop> X11Desktop::Connect(const char* displayName) {
    std::unique_ptr<X11Desktop> desktop(new X11Desktop);
    desktop->connection_ = std::make_unique<XcbConnection>(displayName);
    desktop->screen_ = std::make_unique<X11ScreenAccess>(*desktop->connection_);
    desktop->screenSource_ = std::make_unique<X11ScreenSource>(*desktop->screen_);
    desktop->windowSearch_ = std::make_unique<X11WindowSearch>(*desktop->connection_);
    // The hot key listens on a connection of its own, so the screen's requests never read
    // (and hide) a key press.
    desktop->hotKey_ = std::make_unique<X11HotKey>(std::make_unique<XcbConnection>(displayName));
    desktop->windowSystem_ = std::make_unique<X11WindowSystem>();
    return desktop;
}

X11Desktop::~X11Desktop() = default;

IScreenSource& X11Desktop::Screen() { return *screenSource_; }
IHotKey& X11Desktop::PrintKey() { return *hotKey_; }
IWindowSystem& X11Desktop::Windows() { return *windowSystem_; }
IInstanceChannel& X11Desktop::Instances() { return *windowSearch_; }
