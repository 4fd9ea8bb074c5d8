// The X11 screen as a screen source. X answers at once, so a picture is delivered inside the
// request, and it reads its pixels only when they are copied: the grab covers just the
// rectangle the shot needs and goes straight into the bitmap, as cheap as a direct copy.
#pragma once

#include "platform/screen_source.h"
#include "x11_screen.h"

class X11ScreenSource : public IScreenSource {
public:
    explicit X11ScreenSource(X11ScreenAccess& screen) : screen_(screen) {}

    ScreenCapabilities Capabilities() const override;
    void RequestPicture(const PictureRequest& request, PictureDelivery deliver) override;
    std::optional<TPoint> PointerPosition() override;
    void Sleep(int milliseconds) override;
    void PrepareForShots() override;

private:
    X11ScreenAccess& screen_;
};
