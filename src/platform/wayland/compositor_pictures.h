// Pictures that a compositor's own interface gives, for the shots that ask for them:
//   the active window with its frame (window mode)
//     KWin:      ScreenShot2 CaptureActiveWindow, the window alone, its shadow cut off;
//     sway:      the focused node of the layout tree, cut out of a picture of the screen;
//     Hyprland:  hyprctl's active window with its border, cut out the same way;
//     elsewhere: the Screenshot portal: its active window where it offers that, else its
//                dialog, in which the user picks the window;
//   on KWin every other picture too: ScreenShot2 CaptureScreen of the primary output, in its
//     own pixels, with the pointer drawn in when asked (include-cursor), without a dialog
//     and without a grant to keep (elsewhere the ordinary screen path decides).
// A KWin that refuses (a program not installed with its desktop entry) gives way to the
// next best: the portal's dialog for a window, the ordinary screen path otherwise; so does a
// Hyprland that tells no window.
#pragma once

#include "platform/screen_source.h"
#include "platform/wayland/kwin/kwin_screenshot.h"
#include "platform/wayland/portal/screenshot_portal.h"

#include <functional>
#include <optional>

enum class Compositor { KWin, Sway, Hyprland, Other };

// The compositor of this session: Hyprland by its instance signature, sway by its IPC socket,
// KWin by its name on the session bus.
Compositor RunningCompositor();

class CompositorPictures {
public:
    // The ordinary picture of the whole primary screen.
    using ScreenRequest = std::function<void(PictureDelivery)>;

    // `compositor`: the one of this session when not given, found at the first request.
    CompositorPictures(ScreenshotPortal& portal, ScreenRequest wholeScreen,
                       std::optional<Compositor> compositor = std::nullopt);

    // Whether `request` asks for something this compositor gives through its own interface.
    bool Takes(const PictureRequest& request);
    // Delivers the picture for a request it takes, once, from the event loop.
    void RequestPicture(const PictureRequest& request, PictureDelivery deliver);
    // Runs `refused` once this compositor is known to give no pictures of the screen itself,
    // so that they need the desktop's grant; at once where it never does. On KWin it asks
    // whether this program is allowed (the first time only) and runs it when it is not.
    void WhenScreenNeedsGrant(std::function<void()> refused);

private:
    Compositor Running();
    bool KWinGivesScreens();
    void KWinWindow(bool withPointer, PictureDelivery deliver);
    void KWinScreen(bool withPointer, PictureDelivery deliver);
    void NoteRefusal(const WindowPicture& answer);
    void SwayWindow(PictureDelivery deliver);
    void HyprlandWindow(PictureDelivery deliver);
    void CutFromScreen(std::optional<TRect> window, PictureDelivery deliver);
    void UserPicksWindow(PictureDelivery deliver);

    ScreenshotPortal& portal_;
    ScreenRequest wholeScreen_;
    std::optional<Compositor> compositor_;  // found at the first request: the bus may not be up before
    std::optional<KWinScreenshot> kwin_;  // made with the compositor
    std::optional<bool> kwinAllows_;      // once KWin has told
};
