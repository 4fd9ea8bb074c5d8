// The screen of an X server as the program sees it: the root window's pixels, the pointer
// and the active window, in coordinates whose origin is the top-left corner of the primary
// output (RandR), so that a desktop of several monitors reads like the primary screen with
// neighbours at negative or larger coordinates.
#pragma once

#include "platform/screen_access.h"
#include "x11_screen_grab.h"
#include "xcb_connection.h"

class X11ScreenAccess : public IScreenAccess {
public:
    // Throws X11Error when the root window's pixels are not 24-bit colour in 32-bit units,
    // the one layout the copy reads.
    explicit X11ScreenAccess(const XcbConnection& connection);

    ScreenSize PrimaryScreenSize() override;
    void CopyRect(const TRect& source, TBitmap& target) override;
    TPoint CursorPos() override;
    std::optional<WindowHandle> ForegroundWindow() override;
    TRect WindowRect(WindowHandle window) override;
    void Sleep(int milliseconds) override;

    // How the pixels are read (shared memory, or GetImage as the fallback); for tests and
    // benchmarks that compare the two.
    GrabMethod Method() const { return grab_.Method(); }
    void SetMethod(GrabMethod method) { grab_.SetMethod(method); }

private:
    // The primary output's rectangle in root coordinates; the whole root when RandR names no
    // primary output (or it is switched off). `rootArea` receives the root's own rectangle.
    TRect PrimaryArea(TRect* rootArea = nullptr);
    bool WindowManagerRuns();

    const XcbConnection& connection_;
    xcb_connection_t* c_;
    bool hasRandr_ = false;
    xcb_atom_t netActiveWindow_;
    xcb_atom_t netFrameExtents_;
    xcb_atom_t netSupportingWmCheck_;
    X11ScreenGrab grab_;
};
