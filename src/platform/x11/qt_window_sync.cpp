#include "qt_window_sync.h"

#include "xcb_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* ToolkitConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// WM_HINTS as the ICCCM lays it out: nine 32-bit fields, the flags first.
constexpr std::uint32_t kHintsFields = 9;
constexpr std::uint32_t kStateHintFlag = 1u << 1;
constexpr std::size_t kInitialStateField = 2;
constexpr std::uint32_t kNormalState = 1;

}  // namespace

void SyncQtWindowSystem() {
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection) return;
    // A round trip: the server has handled everything sent before it.
    TakeReply<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection), xcb_get_input_focus_reply);
}

void MarkWindowMapsNormal(WId window) {
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection || !window) return;
    const auto id = xcb_window_t(window);
    const auto reply = PropertyRequest(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, kHintsFields).Take();
    if (!reply) return;
    std::uint32_t hints[kHintsFields] = {};
    if (reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply.get()),
                    std::min<std::size_t>(sizeof hints, std::size_t(xcb_get_property_value_length(reply.get()))));
    if (!(hints[0] & kStateHintFlag) || hints[kInitialStateField] == kNormalState) return;
    hints[kInitialStateField] = kNormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kHintsFields,
                        hints);
    xcb_flush(connection);
}
