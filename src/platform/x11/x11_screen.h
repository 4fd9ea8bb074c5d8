// The screen of an X server as the program sees it: the root window's pixels, the pointer
// and the active window, in coordinates whose origin is the top-left corner of the primary
// monitor (RandR), so that a desktop of several monitors reads like the primary screen with
// neighbours at negative or larger coordinates.
#pragma once

#include "imaging/bitmap.h"
#include "platform/screen_source.h"
#include "x11_screen_grab.h"
#include "xcb_connection.h"

#include <xcb/randr.h>

#include <optional>

// A top-level window of the X server.
using WindowHandle = xcb_window_t;

class X11ScreenAccess {
public:
    // Throws X11Error when the root window's pixels are not TrueColor in whole bytes (a
    // screen of colour indices, for one).
    explicit X11ScreenAccess(const XcbConnection& connection);

    // Where the primary monitor lies on the root, and the root's own rectangle, as they are
    // now (RandR may change them). The calls below read it afresh each time, unless given
    // one: the parts of one shot then ask the server once.
    struct Layout {
        TRect primary;  // root coordinates; the whole root when RandR names no monitor
        TRect root;
    };
    Layout ReadLayout();

    // Width and height of the primary screen in pixels.
    ScreenSize PrimaryScreenSize();
    static ScreenSize PrimaryScreenSize(const Layout& layout);
    // Copies the screen rectangle `source` onto the whole of `target` (whose size is the
    // source's size), converted into the bitmap's pixel format in one pass. Parts of the
    // source off the screen become black.
    void CopyRect(const TRect& source, TBitmap& target) { CopyRect(source, target, ReadLayout()); }
    void CopyRect(const TRect& source, TBitmap& target, const Layout& layout);
    // The same while reader.read runs beside the copy (CopyScreenToBitmapAlongside).
    void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) {
        CopyRectAlongside(source, target, reader, ReadLayout());
    }
    void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader, const Layout& layout);
    // The pointer's hot spot now.
    TPoint CursorPos() { return CursorPos(ReadLayout()); }
    TPoint CursorPos(const Layout& layout);
    // The window _NET_ACTIVE_WINDOW names, when a window manager runs and names one.
    std::optional<WindowHandle> ForegroundWindow();
    // A window's outer rectangle, frame and title bar included; empty if it has none.
    TRect WindowRect(WindowHandle window) { return WindowRect(window, ReadLayout()); }
    TRect WindowRect(WindowHandle window, const Layout& layout);
    // Blocks the calling thread for at least `milliseconds`; handles no events meanwhile.
    void Sleep(int milliseconds);

    // Makes the shared memory for a grab of the primary screen and has the server fill it once
    // (see X11ScreenGrab::Prepare).
    void PrepareForShots();

    // How the pixels are read (shared memory, or GetImage as the fallback); for tests and
    // benchmarks that compare the two.
    GrabMethod Method() const { return grab_.Method(); }
    void SetMethod(GrabMethod method) { grab_.SetMethod(method); }

private:
    // The part of `source` (as large as target) that lies on the root.
    struct ScreenPart {
        TRect onScreen;  // primary coordinates
        TRect primary;   // root coordinates
    };
    static ScreenPart PartOnScreen(const TRect& source, const TBitmap& target, const Layout& layout);
    std::optional<TRect> PrimaryMonitor(xcb_randr_get_monitors_cookie_t cookie);
    std::optional<TRect> PrimaryOutput();
    bool WindowManagerRuns();

    const XcbConnection& connection_;
    xcb_connection_t* c_;
    bool hasPrimaryOutput_ = false;
    bool hasMonitors_ = false;
    xcb_atom_t netActiveWindow_;
    xcb_atom_t netFrameExtents_;
    xcb_atom_t netSupportingWmCheck_;
    X11ScreenGrab grab_;
};
