#include "x11_desktop.h"

#include "x11_hot_key.h"
#include "x11_screen.h"
#include "x11_window_search.h"
#include "xcb_connection.h"

std::unique_ptr<X11Desktop> X11Desktop::Connect(const char* displayName) {
    std::unique_ptr<X11Desktop> desktop(new X11Desktop);
    desktop->connection_ = std::make_unique<XcbConnection>(displayName);
    desktop->screen_ = std::make_unique<X11ScreenAccess>(*desktop->connection_);
    desktop->windowSearch_ = std::make_unique<X11WindowSearch>(*desktop->connection_);
    // The hot key listens on a connection of its own, so the screen's requests never read
    // (and hide) a key press.
    desktop->hotKey_ = std::make_unique<X11HotKey>(std::make_unique<XcbConnection>(displayName));
    return desktop;
}

X11Desktop::~X11Desktop() = default;

IScreenAccess& X11Desktop::Screen() { return *screen_; }
IWindowSearch& X11Desktop::WindowSearch() { return *windowSearch_; }
IHotKey& X11Desktop::HotKey() { return *hotKey_; }
