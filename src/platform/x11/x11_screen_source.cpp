#include "x11_screen_source.h"

#include <memory>

namespace {

// The live screen during a delivery. The monitors' places, the pointer and the active window
// are read when the picture is made, the pixels when they are copied.
class X11Picture : public IScreenPicture {
public:
    X11Picture(X11ScreenAccess& screen, const PictureRequest& request) : screen_(screen), layout_(screen.ReadLayout()) {
        if (request.pointer) pointer_ = screen.CursorPos(layout_);
        if (request.activeWindow)
            if (const std::optional<WindowHandle> window = screen.ForegroundWindow())
                activeWindow_ = screen.WindowRect(*window, layout_);
    }

    ScreenSize PrimarySize() const override { return X11ScreenAccess::PrimaryScreenSize(layout_); }
    void CopyRect(const TRect& source, TBitmap& target) const override { screen_.CopyRect(source, target, layout_); }
    void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) const override {
        screen_.CopyRectAlongside(source, target, reader, layout_);
    }
    std::optional<TPoint> Pointer() const override { return pointer_; }
    std::optional<TRect> ActiveWindow() const override { return activeWindow_; }

private:
    X11ScreenAccess& screen_;
    const X11ScreenAccess::Layout layout_;
    std::optional<TPoint> pointer_;
    std::optional<TRect> activeWindow_;
};

}  // namespace

ScreenCapabilities X11ScreenSource::Capabilities() const {
    return {.wholeScreen = true, .activeWindow = true, .pointer = true, .frozenPicture = true};
}

void X11ScreenSource::RequestPicture(const PictureRequest& request, PictureDelivery deliver) {
    deliver({std::make_unique<X11Picture>(screen_, request), {}});
}

std::optional<TPoint> X11ScreenSource::PointerPosition() { return screen_.CursorPos(); }

void X11ScreenSource::Sleep(int milliseconds) { screen_.Sleep(milliseconds); }

void X11ScreenSource::PrepareForShots() { screen_.PrepareForShots(); }
