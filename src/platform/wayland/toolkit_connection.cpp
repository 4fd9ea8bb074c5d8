#include "toolkit_connection.h"

#include <QGuiApplication>
#include <QWindow>
// Qt 6.4 has no public way to its wl_display (QNativeInterface::QWaylandApplication comes
// with 6.5) nor to a window's wl_surface: the platform's native interface gives them by name.
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <poll.h>

namespace {

QPlatformNativeInterface* WaylandNativeInterface() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    return QGuiApplication::platformNativeInterface();
}

void OnDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kDoneListener{OnDone};

// Reads what the compositor sent and dispatches this queue's part of it; false when nothing
// came within `timeoutMs` or the connection failed. The toolkit's own thread may read the
// same socket: the prepare/read protocol of libwayland shares it.
bool DispatchQueueOnce(wl_display* display, wl_event_queue* queue, int timeoutMs) {
    while (wl_display_prepare_read_queue(display, queue) != 0)
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
    wl_display_flush(display);
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    return wl_display_read_events(display) == 0 && wl_display_dispatch_queue_pending(display, queue) >= 0;
}

}  // namespace

wl_display* ToolkitDisplay() {
    QPlatformNativeInterface* native = WaylandNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

wl_surface* ToolkitSurface(QWindow& window) {
    QPlatformNativeInterface* native = WaylandNativeInterface();
    if (!native || !window.handle()) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
}

void WaitUntilAnswered(wl_display* display, wl_event_queue* queue, wl_callback* callback,
                       std::chrono::milliseconds bound) {
    bool done = false;
    wl_callback_add_listener(callback, &kDoneListener, &done);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !DispatchQueueOnce(display, queue, int(left.count()))) break;
    }
    wl_callback_destroy(callback);
}
