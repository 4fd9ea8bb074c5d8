// The screen on a Wayland session. Wayland lets no program read the screen, so every copy
// asks the Screenshot portal for a picture of the desktop and cuts the primary output out
// of it. The pointer is known only over our own windows (the pick's full-screen window sees
// every click); there is no foreground window to ask for yet.
#pragma once

#include "platform/screen_access.h"
#include "screenshot_portal.h"

#include <QImage>

#include <stdexcept>

// A picture that the portal did not give; what() is the user's message (Portuguese, UTF-8).
class ScreenReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WaylandScreen : public IScreenAccess {
public:
    explicit WaylandScreen(ScreenshotPortal portal = ScreenshotPortal());

    ScreenSize PrimaryScreenSize() override;
    // Waits for the portal's answer with the event loop running for everything but user
    // input. Throws ScreenReadError, leaving `target` as it was, when there is no picture.
    void CopyRect(const TRect& source, TBitmap& target) override;
    TPoint CursorPos() override;
    std::optional<WindowHandle> ForegroundWindow() override;
    TRect WindowRect(WindowHandle window) override;
    void Sleep(int milliseconds) override;

private:
    QImage PrimaryOutputPicture();

    ScreenshotPortal portal_;
};
