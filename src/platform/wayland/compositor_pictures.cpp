#include "compositor_pictures.h"

#include "platform/wayland/output/primary_output.h"
#include "platform/wayland/hyprland/hyprland_window.h"
#include "platform/wayland/output/image_picture.h"
#include "platform/wayland/output/output_cut.h"
#include "platform/wayland/sway/sway_tree.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {

bool KWinOnBus() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.KWin")).value();
}

// A picture that is the window alone: the whole of it is the window.
PictureResult WindowAlone(const QImage& window) {
    return {std::make_unique<ImagePicture>(window, TRect{0, 0, window.width(), window.height()}), {}};
}

// A rectangle of the layout (logical pixels) in the primary output's own pixels.
TRect InPrimaryPixels(const QRect& rect) {
    const QScreen* primary = PrimaryOutput();
    return InOutputPixels(rect, primary ? primary->geometry().topLeft() : QPoint(),
                          primary ? primary->devicePixelRatio() : 1.0);
}

}  // namespace

Compositor RunningCompositor() {
    const char* hyprland = std::getenv("HYPRLAND_INSTANCE_SIGNATURE");
    if (hyprland && *hyprland) return Compositor::Hyprland;
    const char* swaySocket = std::getenv("SWAYSOCK");
    if (swaySocket && *swaySocket) return Compositor::Sway;
    if (KWinOnBus()) return Compositor::KWin;
    return Compositor::Other;
}

CompositorPictures::CompositorPictures(ScreenshotPortal& portal, ScreenRequest wholeScreen,
                                       std::optional<Compositor> compositor)
    : portal_(portal), wholeScreen_(std::move(wholeScreen)), compositor_(compositor) {}

Compositor CompositorPictures::Running() {
    if (!compositor_) compositor_ = RunningCompositor();
    if (*compositor_ == Compositor::KWin && !kwin_) kwin_.emplace();
    return *compositor_;
}

// Until KWin has told, it is asked: a refusal falls back for that one picture.
bool CompositorPictures::KWinGivesScreens() { return Running() == Compositor::KWin && kwinAllows_.value_or(true); }

bool CompositorPictures::Takes(const PictureRequest& request) { return request.activeWindow || KWinGivesScreens(); }

void CompositorPictures::WhenScreenNeedsGrant(std::function<void()> refused) {
    if (Running() != Compositor::KWin || kwinAllows_ == false) {
        refused();
        return;
    }
    if (kwinAllows_.has_value()) return;
    kwin_->AskAllowed([this, refused = std::move(refused)](bool allowed) {
        kwinAllows_ = allowed;
        qInfo().noquote() << "KWin's ScreenShot2" << (allowed ? "answers" : "does not answer") << "this program";
        if (!allowed) refused();
    });
}

void CompositorPictures::RequestPicture(const PictureRequest& request, PictureDelivery deliver) {
    switch (Running()) {
    case Compositor::KWin:
        if (!KWinGivesScreens()) {
            UserPicksWindow(std::move(deliver));
        } else if (request.activeWindow) {
            KWinWindow(request.pointer, std::move(deliver));
        } else {
            KWinScreen(request.pointer, std::move(deliver));
        }
        return;
    case Compositor::Sway: SwayWindow(std::move(deliver)); return;
    case Compositor::Hyprland: HyprlandWindow(std::move(deliver)); return;
    case Compositor::Other: UserPicksWindow(std::move(deliver)); return;
    }
}

void CompositorPictures::KWinWindow(bool withPointer, PictureDelivery deliver) {
    auto answered = [this, deliver = std::move(deliver)](const WindowPicture& answer) mutable {
        if (answer.image.isNull()) {
            qWarning().noquote() << "KWin gave no window:" << answer.failure;
            NoteRefusal(answer);
            UserPicksWindow(std::move(deliver));
            return;
        }
        deliver(WindowAlone(WithoutShadow(answer.image)));
    };
    kwin_->CaptureActiveWindow({.includeDecoration = true, .includeCursor = withPointer}, std::move(answered));
}

// The primary output alone, as the other paths give it: a picture of every output would
// be drawn at one scale, which is not every output's own.
void CompositorPictures::KWinScreen(bool withPointer, PictureDelivery deliver) {
    auto answered = [this, deliver = std::move(deliver)](const WindowPicture& answer) mutable {
        if (answer.image.isNull()) {
            qWarning().noquote() << "KWin gave no screen:" << answer.failure;
            NoteRefusal(answer);
            wholeScreen_(std::move(deliver));
            return;
        }
        deliver({std::make_unique<ImagePicture>(answer.image), {}});
    };
    const QScreen* primary = PrimaryOutput();
    kwin_->CaptureScreen(primary ? primary->name() : QString(),
                         {.includeDecoration = false, .includeCursor = withPointer}, std::move(answered));
}

// A refusal holds for the run: the next pictures go the other ways at once.
void CompositorPictures::NoteRefusal(const WindowPicture& answer) {
    if (answer.Refused()) kwinAllows_ = false;
}

// The window that has the focus when the shot is asked for, in the picture that comes next.
void CompositorPictures::SwayWindow(PictureDelivery deliver) {
    std::optional<TRect> window;
    if (const std::optional<QByteArray> tree = SwayLayoutTree()) {
        if (const std::optional<QRect> frame = FocusedWindowFrame(*tree)) window = InPrimaryPixels(*frame);
    } else {
        qWarning() << "sway did not tell the focused window";
    }
    CutFromScreen(window, std::move(deliver));
}

void CompositorPictures::HyprlandWindow(PictureDelivery deliver) {
    if (const std::optional<TRect> window = HyprlandActiveWindow()) {
        CutFromScreen(window, std::move(deliver));
    } else {
        UserPicksWindow(std::move(deliver));
    }
}

void CompositorPictures::CutFromScreen(std::optional<TRect> window, PictureDelivery deliver) {
    wholeScreen_([window, deliver = std::move(deliver)](PictureResult result) {
        if (result.picture) result.picture = std::make_unique<WithActiveWindow>(std::move(result.picture), window);
        deliver(std::move(result));
    });
}

void CompositorPictures::UserPicksWindow(PictureDelivery deliver) {
    portal_.Take(
        [deliver = std::move(deliver)](const DesktopPicture& answer) {
            if (answer.image.isNull()) {
                deliver({nullptr, answer.failure.toStdString()});
                return;
            }
            deliver(WindowAlone(answer.image));
        },
        /*window=*/true);
}
