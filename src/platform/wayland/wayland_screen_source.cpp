#include "wayland_screen_source.h"

#include "platform/wayland/gnome/focused_window.h"
#include "platform/wayland/gnome/gnome_screenshot_grant.h"
#include "platform/wayland/output/primary_output.h"
#include "platform/wayland/output/image_picture.h"
#include "platform/wayland/output/output_cut.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <chrono>
#include <thread>

namespace {

OutputLayout CurrentLayout() {
    OutputLayout layout;
    for (const QScreen* screen : QGuiApplication::screens()) layout.outputs.append(screen->geometry());
    if (const QScreen* primary = PrimaryOutput()) layout.primary = primary->geometry();
    return layout;
}

PictureResult ResultOf(const DesktopPicture& answer) {
    if (answer.image.isNull()) return {nullptr, answer.failure.toStdString()};
    QImage primary = CutOutPrimaryOutput(answer.image, CurrentLayout());
    if (primary.isNull()) return {nullptr, portal_messages::kFailed.toStdString()};
    return {std::make_unique<ImagePicture>(std::move(primary)), {}};
}

// A frame of the screen cast, read in place while `keepAlive` holds it.
class FramePicture : public ImagePicture {
public:
    explicit FramePicture(StreamFrame frame) : ImagePicture(frame.pixels), keepAlive_(std::move(frame.keepAlive)) {}

private:
    std::shared_ptr<void> keepAlive_;
};

}  // namespace

WaylandScreenSource::WaylandScreenSource(ScreenshotPortal portal)
    : portal_(std::move(portal)),
      compositor_(portal_, [this](PictureDelivery deliver) { RequestWholeScreen(std::move(deliver)); }) {}

ScreenCapabilities WaylandScreenSource::Capabilities() const {
    return {.wholeScreen = true, .activeWindow = true, .pointer = false, .frozenPicture = true};
}

void WaylandScreenSource::RequestPicture(const PictureRequest& request, PictureDelivery deliver) {
    if (compositor_.Takes(request)) {
        compositor_.RequestPicture(request, std::move(deliver));
        return;
    }
    if (StreamFrame frame = cast_.Take(request.pointer); !frame.pixels.isNull()) {
        deliver({std::make_unique<FramePicture>(std::move(frame)), {}});
        return;
    }
    RequestWholeScreen(std::move(deliver));
}

void WaylandScreenSource::RequestWholeScreen(PictureDelivery deliver) {
    portal_.Take([deliver = std::move(deliver)](const DesktopPicture& answer) { deliver(ResultOf(answer)); });
}

WaylandScreenSource::~WaylandScreenSource() = default;

void WaylandScreenSource::AskScreenshotGrantFirst(const QString& applicationId) {
    screenshotGrant_ = std::make_unique<GnomeScreenshotGrant>(applicationId);
}

void WaylandScreenSource::OpenCastOnlyForUnattendedShots() {
    castOnlyForUnattendedShots_ = true;
    cast_.CloseWhileNotExpected();
}

std::optional<TPoint> WaylandScreenSource::PointerPosition() { return std::nullopt; }

void WaylandScreenSource::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

// Where the compositor gives the screen itself there is nothing to grant: no dialog.
void WaylandScreenSource::PrepareUnattendedPictures(const UnattendedPictures& wanted) {
    compositor_.WhenScreenNeedsGrant([this, wanted] {
        if (!screenshotGrant_) {
            PrepareCast(wanted);
            return;
        }
        // One desktop dialog at a time: the cast's after the Screenshot portal's.
        screenshotGrant_->AskWhileFocused(portal_, [this, wanted] { PrepareCast(wanted); });
    });
}

// A first grant of the cast is a dialog too; one with the kept token is not.
void WaylandScreenSource::PrepareCast(const UnattendedPictures& wanted) {
    if (!castOnlyForUnattendedShots_ || !wanted.permission.empty() || cast_.HasToken()) {
        cast_.Prepare(wanted);
        return;
    }
    WhenAWindowOfOursHasTheFocus(&cast_, [this, wanted] { cast_.Prepare(wanted); });
}
