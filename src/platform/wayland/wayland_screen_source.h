// The screen on a Wayland session. Wayland lets no program read the screen: each picture is
// asked of the Screenshot portal (no dialog), arrives later, and the primary output is cut
// out of it. The pointer and the active window are not told (part of a later step: the
// ScreenCast cursor, compositor interfaces); the pick follows its own window's pointer.
#pragma once

#include "platform/screen_source.h"
#include "screenshot_portal.h"

class WaylandScreenSource : public IScreenSource {
public:
    explicit WaylandScreenSource(ScreenshotPortal portal = ScreenshotPortal());

    ScreenCapabilities Capabilities() const override;
    // Delivers from the event loop, once the portal has answered: the primary output's
    // picture, or the user's message (Portuguese) when the portal gave none.
    void RequestPicture(const PictureRequest& request, PictureDelivery deliver) override;
    std::optional<TPoint> PointerPosition() override;
    void Sleep(int milliseconds) override;

private:
    ScreenshotPortal portal_;
};
