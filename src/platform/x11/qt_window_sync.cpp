#include "qt_window_sync.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

void SyncQtWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    // A round trip: the server has handled everything sent before it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
