#include "qt_window_sync.h"

#include "compositor_wait.h"
#include "xcb_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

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

constexpr std::chrono::milliseconds kHidePollInterval{2};

// The window's ancestor just below the root: the window manager's frame, or the window itself
// when it has none (no window manager, or the window was given back to the root). Nothing
// when the window no longer exists.
std::optional<xcb_window_t> TopLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    for (;;) {
        const auto tree = TakeReply<xcb_query_tree_reply_t>(connection, xcb_query_tree(connection, window),
                                                            xcb_query_tree_reply);
        if (!tree) return std::nullopt;
        if (tree->parent == XCB_NONE || tree->parent == tree->root) return window;
        window = tree->parent;
    }
}

bool IsMapped(xcb_connection_t* connection, xcb_window_t window) {
    const auto attributes = TakeReply<xcb_get_window_attributes_reply_t>(
        connection, xcb_get_window_attributes(connection, window), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Whether anything of the window can still be on the screen: it, or its frame, is mapped.
bool StillShown(xcb_connection_t* connection, xcb_window_t window) {
    if (IsMapped(connection, window)) return true;
    const std::optional<xcb_window_t> top = TopLevelOf(connection, window);
    return top && *top != window && IsMapped(connection, *top);
}

// Where a window is on the root, border included; nothing when it is gone.
std::optional<xcb_rectangle_t> RectangleOnRoot(xcb_connection_t* connection, xcb_window_t window) {
    const auto geometry =
        TakeReply<xcb_get_geometry_reply_t>(connection, xcb_get_geometry(connection, window), xcb_get_geometry_reply);
    if (!geometry) return std::nullopt;
    const auto onRoot = TakeReply<xcb_translate_coordinates_reply_t>(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), xcb_translate_coordinates_reply);
    if (!onRoot) return std::nullopt;
    const std::uint16_t border = geometry->border_width;
    return xcb_rectangle_t{std::int16_t(onRoot->dst_x - border), std::int16_t(onRoot->dst_y - border),
                           std::uint16_t(geometry->width + 2 * border), std::uint16_t(geometry->height + 2 * border)};
}

// Where the window and its frame were on the root. The window manager may be taking the frame
// away right now: then where the window alone is.
std::optional<xcb_rectangle_t> PlaceOnRoot(xcb_connection_t* connection, xcb_window_t window) {
    if (const std::optional<xcb_window_t> top = TopLevelOf(connection, window); top && *top != window)
        if (const auto frame = RectangleOnRoot(connection, *top)) return frame;
    return RectangleOnRoot(connection, window);
}

// The part of `area` on the root window's screen.
xcb_rectangle_t OnScreen(xcb_rectangle_t area, const xcb_screen_t& screen) {
    const int left = std::max<int>(area.x, 0), top = std::max<int>(area.y, 0);
    const int right = std::min<int>(area.x + area.width, screen.width_in_pixels);
    const int bottom = std::min<int>(area.y + area.height, screen.height_in_pixels);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {std::int16_t(left), std::int16_t(top), std::uint16_t(right - left), std::uint16_t(bottom - top)};
}

}  // namespace

void WaitUntilWindowHidden(WId window, std::chrono::milliseconds bound) {
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection || !window) return;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::optional<xcb_rectangle_t> place = PlaceOnRoot(connection, xcb_window_t(window));
    // Every answer is a round trip, so the server has handled all the toolkit sent before.
    while (StillShown(connection, xcb_window_t(window)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kHidePollInterval);
    // A compositing manager shows an unmapped window until it repaints, through a fade-out too.
    // The first screen: the one whose root the shots are taken of.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (place && screen && CompositingManagerRuns(connection, 0))
        WaitUntilRepaintedWithout(connection, screen->root, OnScreen(*place, *screen), deadline);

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

void SetWindowSeeThrough(WId window, bool seeThrough) {
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection || !window) return;
    // Asked of the server once: every shot with the window shown comes here twice.
    static const xcb_atom_t opacity = [connection] {
        static constexpr char kName[] = "_NET_WM_WINDOW_OPACITY";
        const auto atom = TakeReply<xcb_intern_atom_reply_t>(
            connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), xcb_intern_atom_reply);
        return atom ? atom->atom : xcb_atom_t(XCB_NONE);
    }();
    if (opacity == XCB_NONE) return;
    const auto id = xcb_window_t(window);
    if (seeThrough) {
        const std::uint32_t transparent = 0;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, opacity, XCB_ATOM_CARDINAL, 32, 1, &transparent);
    } else {
        xcb_delete_property(connection, id, opacity);
    }
    xcb_flush(connection);
}

std::optional<bool> WindowHasInputFocus(WId window) {
    xcb_connection_t* connection = ToolkitConnection();
    if (!connection || !window) return std::nullopt;
    const auto focus = TakeReply<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection),
                                                              xcb_get_input_focus_reply);
    if (!focus) return std::nullopt;
    // The focus may sit on a window of ours inside the top-level one; walk up to the root.
    for (xcb_window_t w = focus->focus; w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT;) {
        if (w == xcb_window_t(window)) return true;
        const auto tree = TakeReply<xcb_query_tree_reply_t>(connection, xcb_query_tree(connection, w),
                                                            xcb_query_tree_reply);
        if (!tree || tree->parent == XCB_NONE) break;
        w = tree->parent;
    }
    return false;
}
