// What the program needs of the screen: its size, copies of its pixels, the pointer and the
// window the user works in, and a blocking wait. The windows and the shot pipeline see only
// this interface; the X11 layer implements it, and unit tests hand in a fake.
#pragma once

#include "imaging/bitmap.h"
#include "core/geometry.h"

#include <cstdint>
#include <optional>

struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// An opaque handle of a top-level window of the desktop.
using WindowHandle = std::uint32_t;

class IScreenAccess {
public:
    virtual ~IScreenAccess() = default;

    // Width and height of the primary screen in pixels.
    virtual ScreenSize PrimaryScreenSize() = 0;

    // Copies the screen rectangle `source` onto the whole of `target` (whose size is the
    // source's size), converted into the bitmap's pixel format. Parts of the source off the
    // screen become black. The screen is not changed.
    virtual void CopyRect(const TRect& source, TBitmap& target) = 0;

    // The pointer's hot spot at the moment of the call.
    virtual TPoint CursorPos() = 0;

    // The top-level window the user works in, if any.
    virtual std::optional<WindowHandle> ForegroundWindow() = 0;

    // A window's outer rectangle, frame and title bar included; empty if it has none.
    virtual TRect WindowRect(WindowHandle window) = 0;

    // Blocks the calling thread for at least `milliseconds`; handles no events meanwhile.
    virtual void Sleep(int milliseconds) = 0;
};
