// Pictures that only a compositor's own interface gives, for the shots that ask for them:
//   the active window with its frame (window mode)
//     KWin:      ScreenShot2 CaptureActiveWindow, the window alone, its shadow cut off;
//     sway:      the focused node of the layout tree, cut out of a picture of the screen;
//     Hyprland:  hyprctl's active window with its border, cut out the same way;
//     elsewhere: the Screenshot portal: its active window where it offers that, else its
//                dialog, in which the user picks the window;
//   the pointer drawn in: KWin's include-cursor (elsewhere the ordinary screen path decides).
// A KWin that refuses (a program not installed with its desktop entry) gives way to the
// next best: the portal's dialog for a window, the screen without the pointer otherwise; so
// does a Hyprland that tells no window.
#pragma once

#include "kwin_screenshot.h"
#include "platform/screen_source.h"
#include "screenshot_portal.h"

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
    // Whether a shot with the pointer gets it here.
    bool DrawsPointer();

private:
    Compositor Running();
    void KWinWindow(bool withPointer, PictureDelivery deliver);
    void KWinScreenWithPointer(PictureDelivery deliver);
    void SwayWindow(PictureDelivery deliver);
    void HyprlandWindow(PictureDelivery deliver);
    void CutFromScreen(std::optional<TRect> window, PictureDelivery deliver);
    void UserPicksWindow(PictureDelivery deliver);

    ScreenshotPortal& portal_;
    ScreenRequest wholeScreen_;
    std::optional<Compositor> compositor_;  // found at the first request: the bus may not be up before
    std::optional<KWinScreenshot> kwin_;  // made with the compositor
};
