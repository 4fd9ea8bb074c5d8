// What a desktop lets the program read of its screen. The windows and the shot pipeline ask a
// screen source for a picture and go on when it is delivered: at once on X11, later from a
// portal. Every coordinate is in device pixels, relative to the top-left corner of the
// primary screen (other monitors lie at negative or larger coordinates).
#pragma once

#include "core/geometry.h"
#include "imaging/bitmap.h"
#include "imaging/screen_copy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// What a source can deliver. A source that cannot say where the active window or the pointer
// is still delivers pictures; the shot then takes the whole screen, or leaves the pointer out.
struct ScreenCapabilities {
    bool wholeScreen = false;    // pictures of the primary screen
    bool activeWindow = false;   // the outer rectangle of the window the user works in
    bool pointer = false;        // where the pointer is
    bool frozenPicture = false;  // a still picture of the whole primary screen for the area pick
};

// One picture of the screen as the desktop delivered it; valid while the delivery runs.
class IScreenPicture {
public:
    virtual ~IScreenPicture() = default;

    // Width and height of the primary screen.
    virtual ScreenSize PrimarySize() const = 0;

    // Copies the rectangle `source` onto the whole of `target` (whose size is the source's
    // size), converted into the bitmap's pixel format. Parts of the source off the screen
    // become black. A source may read its pixels only now (X11 reads just this rectangle).
    virtual void CopyRect(const TRect& source, TBitmap& target) const = 0;
    // The same, the overlay drawn in, while reader.read runs beside the copy and reads its
    // rows as they are done (CopyScreenToBitmapAlongside). A source that cannot copy beside
    // the reader copies first; the reader then finds every row done.
    virtual void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) const {
        CopyRect(source, target);
        ReadCopiedPicture(target, reader);
    }

    // The pointer's hot spot, when the request asked for it and the desktop told.
    virtual std::optional<TPoint> Pointer() const = 0;

    // The outer rectangle (frame and title bar included) of the window the user works in,
    // when the request asked for it and there is one.
    virtual std::optional<TRect> ActiveWindow() const = 0;
};

struct PictureRequest {
    bool pointer = false;
    bool activeWindow = false;
};

// A picture, or why there is none: `failure` is a sentence in Portuguese for the user.
struct PictureResult {
    std::unique_ptr<IScreenPicture> picture;
    std::string failure;
};

using PictureDelivery = std::function<void(PictureResult)>;

// Pictures without a dialog on every shot, where the desktop grants them once (a screen cast
// on Wayland). The grant outlives the program as the desktop's own token, which the program
// keeps for it.
struct UnattendedPictures {
    std::string permission;  // the token from an earlier run; empty when there is none
    bool pointer = false;    // the desktop draws the pointer into the pictures
    std::function<void(const std::string&)> keep;  // a new token, to keep for the next run
};

class IScreenSource {
public:
    virtual ~IScreenSource() = default;

    virtual ScreenCapabilities Capabilities() const = 0;

    // Asks for a picture of the screen as it is now. `deliver` runs exactly once, on the GUI
    // thread: inside this call when the desktop answers at once (an error it raises then
    // leaves this call), or later from the event loop. A failure is delivered too, never
    // thrown.
    virtual void RequestPicture(const PictureRequest& request, PictureDelivery deliver) = 0;

    // Where the pointer is now, for the area pick's rubber band; nothing when the desktop does
    // not tell (the pick then follows the pointer events of its own window).
    virtual std::optional<TPoint> PointerPosition() = 0;

    // Blocks the calling thread for at least `milliseconds`, handling no events meanwhile:
    // the pauses in which the desktop redraws what a hidden window covered.
    virtual void Sleep(int milliseconds) = 0;

    // The user sees a window of ours (or has just started the program): a source that needs
    // the desktop's grant for pictures without a dialog may ask for it now, never later at a
    // timed shot. Called again when the settings change; nothing to do elsewhere.
    virtual void PrepareUnattendedPictures(const UnattendedPictures&) {}

    // Whether shots without the user at the program are to come: true while the timer is armed
    // with the window in the tray, false once it is disarmed or the window shows. A source
    // whose unattended pictures cost the user something while they are ready (a desktop that
    // marks the screen as shared) keeps them ready only while true; nothing to do elsewhere.
    virtual void SetUnattendedShotsExpected(bool) {}

    // Makes now, while nobody waits, what the first shot would otherwise make: memory shared
    // with the display server and filled once. Returns at once; by default nothing is done.
    virtual void PrepareForShots() {}
};
