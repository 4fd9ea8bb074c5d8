#include "wayland_screen_source.h"

#include "output_cut.h"

#include "imaging/screen_copy.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <chrono>
#include <thread>

namespace {

OutputLayout CurrentLayout() {
    OutputLayout layout;
    for (const QScreen* screen : QGuiApplication::screens()) layout.outputs.append(screen->geometry());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) layout.primary = primary->geometry();
    return layout;
}

// The primary output as the portal showed it, in its physical pixels.
class PrimaryOutputPicture : public IScreenPicture {
public:
    explicit PrimaryOutputPicture(QImage pixels) : pixels_(std::move(pixels)) {}

    ScreenSize PrimarySize() const override { return {pixels_.width(), pixels_.height()}; }

    void CopyRect(const TRect& source, TBitmap& target) const override {
        // 32-bit RGB lies in memory as B, G, R, X: the screen pixels the copy takes.
        CopyScreenToBitmap(target, source,
                           {pixels_.constBits(), std::size_t(pixels_.bytesPerLine()),
                            {0, 0, pixels_.width(), pixels_.height()}});
    }

    std::optional<TPoint> Pointer() const override { return std::nullopt; }
    std::optional<TRect> ActiveWindow() const override { return std::nullopt; }

private:
    QImage pixels_;
};

PictureResult ResultOf(const DesktopPicture& answer) {
    if (answer.image.isNull()) return {nullptr, answer.failure.toStdString()};
    QImage primary = CutOutPrimaryOutput(answer.image, CurrentLayout());
    if (primary.isNull()) return {nullptr, portal_messages::kFailed.toStdString()};
    return {std::make_unique<PrimaryOutputPicture>(std::move(primary)), {}};
}

}  // namespace

WaylandScreenSource::WaylandScreenSource(ScreenshotPortal portal) : portal_(std::move(portal)) {}

ScreenCapabilities WaylandScreenSource::Capabilities() const {
    return {.wholeScreen = true, .activeWindow = false, .pointer = false, .frozenPicture = true};
}

void WaylandScreenSource::RequestPicture(const PictureRequest&, PictureDelivery deliver) {
    portal_.Take([deliver = std::move(deliver)](const DesktopPicture& answer) { deliver(ResultOf(answer)); });
}

std::optional<TPoint> WaylandScreenSource::PointerPosition() { return std::nullopt; }

void WaylandScreenSource::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}
