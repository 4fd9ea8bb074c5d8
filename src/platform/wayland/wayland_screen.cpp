#include "wayland_screen.h"

#include "output_cut.h"

#include "imaging/screen_copy.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Physical pixels of the primary output.
QSize PrimaryDeviceSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
}

OutputLayout CurrentLayout() {
    OutputLayout layout;
    for (const QScreen* screen : QGuiApplication::screens()) layout.outputs.append(screen->geometry());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) layout.primary = primary->geometry();
    return layout;
}

}  // namespace

WaylandScreen::WaylandScreen(ScreenshotPortal portal) : portal_(std::move(portal)) {}

ScreenSize WaylandScreen::PrimaryScreenSize() {
    const QSize size = PrimaryDeviceSize();
    return {size.width(), size.height()};
}

QImage WaylandScreen::PrimaryOutputPicture() {
    std::optional<DesktopPicture> answer;
    QEventLoop loop;
    portal_.Take([&](const DesktopPicture& picture) {
        answer = picture;
        loop.quit();
    });
    // The portal answers over D-Bus; clicks and keys meanwhile wait for the shot to end.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer || answer->image.isNull())
        throw ScreenReadError((answer ? answer->failure : portal_messages::kFailed).toStdString());
    QImage primary = CutOutPrimaryOutput(answer->image, CurrentLayout());
    if (primary.isNull()) throw ScreenReadError(portal_messages::kFailed.toStdString());
    return primary;
}

void WaylandScreen::CopyRect(const TRect& source, TBitmap& target) {
    if (target.Empty()) return;
    // 32-bit RGB in memory is B, G, R, X: the screen pixels the copy takes.
    const QImage primary = PrimaryOutputPicture();
    CopyScreenToBitmap(target, source,
                       {primary.constBits(), std::size_t(primary.bytesPerLine()), {0, 0, primary.width(), primary.height()}});
}

TPoint WaylandScreen::CursorPos() {
    // Qt knows the pointer from the events on our own windows, in logical pixels.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const QPointF inPrimary = QPointF(QCursor::pos(primary) - primary->geometry().topLeft()) * primary->devicePixelRatio();
    return {std::int32_t(inPrimary.x()), std::int32_t(inPrimary.y())};
}

std::optional<WindowHandle> WaylandScreen::ForegroundWindow() { return std::nullopt; }

TRect WaylandScreen::WindowRect(WindowHandle) { return {}; }

void WaylandScreen::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}
