#include "x11_screen.h"

#include "imaging/screen_copy.h"
#include "x11_error.h"

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace {

TRect Offset(const TRect& r, std::int32_t dx, std::int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Window managers set frame extents as they please; a wild value must not overflow.
std::int32_t Clamped(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// RandR 1.3 brought the primary output; the server wants to hear which version we speak
// before answering its requests.
bool ServerHasPrimaryOutput(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    auto version = TakeReply<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version(c, 1, 3),
                                                              xcb_randr_query_version_reply);
    return version && (version->major_version > 1 || version->minor_version >= 3);
}

const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    return nullptr;
}

std::uint8_t BitsPerPixelOfDepth(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    return 0;
}

// The copy reads pixels as bytes B, G, R, X: 32 bits each, least significant byte first,
// red in bits 16-23, green in 8-15, blue in 0-7.
void RequireBgrxPixels(const XcbConnection& connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_t* screen = connection.Screen();
    const xcb_visualtype_t* visual = RootVisual(screen);
    const bool bgrx = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000 &&
                      visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF &&
                      BitsPerPixelOfDepth(setup, screen->root_depth) == 32 &&
                      setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (!bgrx)
        throw X11Error("The X screen's pixel format (depth " + std::to_string(screen->root_depth) +
                       ") is not supported; a 24-bit TrueColor screen is needed");
}

}  // namespace

X11ScreenAccess::X11ScreenAccess(const XcbConnection& connection)
    : connection_(connection), c_(connection.get()), hasRandr_(ServerHasPrimaryOutput(c_)),
      netActiveWindow_(connection.Atom("_NET_ACTIVE_WINDOW")),
      netFrameExtents_(connection.Atom("_NET_FRAME_EXTENTS")),
      netSupportingWmCheck_(connection.Atom("_NET_SUPPORTING_WM_CHECK")), grab_(c_, connection.Root()) {
    RequireBgrxPixels(connection);
}

TRect X11ScreenAccess::PrimaryArea(TRect* rootArea) {
    const xcb_window_t root = connection_.Root();
    // The root's size as it is now (RandR may have changed it since we connected).
    auto geometryCookie = xcb_get_geometry(c_, root);
    xcb_randr_get_output_primary_cookie_t primaryCookie{};
    if (hasRandr_) primaryCookie = xcb_randr_get_output_primary(c_, root);

    auto geometry = TakeReply<xcb_get_geometry_reply_t>(c_, geometryCookie, xcb_get_geometry_reply);
    const TRect rootRect = geometry ? TRect{0, 0, geometry->width, geometry->height}
                                    : TRect{0, 0, connection_.Screen()->width_in_pixels,
                                            connection_.Screen()->height_in_pixels};
    if (rootArea) *rootArea = rootRect;
    if (!hasRandr_) return rootRect;

    auto primary = TakeReply<xcb_randr_get_output_primary_reply_t>(c_, primaryCookie, xcb_randr_get_output_primary_reply);
    if (!primary || primary->output == XCB_NONE) return rootRect;
    auto output = TakeReply<xcb_randr_get_output_info_reply_t>(
        c_, xcb_randr_get_output_info(c_, primary->output, XCB_CURRENT_TIME), xcb_randr_get_output_info_reply);
    if (!output || output->crtc == XCB_NONE) return rootRect;
    auto crtc = TakeReply<xcb_randr_get_crtc_info_reply_t>(
        c_, xcb_randr_get_crtc_info(c_, output->crtc, XCB_CURRENT_TIME), xcb_randr_get_crtc_info_reply);
    if (!crtc || crtc->width == 0 || crtc->height == 0) return rootRect;
    return {crtc->x, crtc->y, crtc->x + crtc->width, crtc->y + crtc->height};
}

ScreenSize X11ScreenAccess::PrimaryScreenSize() {
    const TRect primary = PrimaryArea();
    return {std::int32_t(primary.Width()), std::int32_t(primary.Height())};
}

void X11ScreenAccess::CopyRect(const TRect& source, TBitmap& target) {
    if (target.Empty()) return;
    TRect root;
    const TRect primary = PrimaryArea(&root);
    // The root in primary coordinates; only the part of the source on it is read, the rest
    // of the bitmap becomes black in the same pass.
    const TRect rootInPrimary = Offset(root, -primary.left, -primary.top);
    const TRect wanted{source.left, source.top, std::int32_t(source.left + std::int64_t(target.Width())),
                       std::int32_t(source.top + std::int64_t(target.Height()))};
    const TRect onScreen = Intersect(Intersect(wanted, source), rootInPrimary);
    ScreenPixels pixels;
    if (!onScreen.IsEmpty()) {
        const X11ScreenGrab::Pixels grabbed = grab_.Grab(Offset(onScreen, primary.left, primary.top));
        pixels = {grabbed.data, grabbed.stride, onScreen};
    }
    CopyScreenToBitmap(target, source, pixels);
}

TPoint X11ScreenAccess::CursorPos() {
    const TRect primary = PrimaryArea();
    auto pointer = TakeReply<xcb_query_pointer_reply_t>(c_, xcb_query_pointer(c_, connection_.Root()),
                                                        xcb_query_pointer_reply);
    if (!pointer) return {};
    return {pointer->root_x - primary.left, pointer->root_y - primary.top};
}

// A window manager that has gone away may leave _NET_ACTIVE_WINDOW behind on the root; the
// supporting-WM check window, which names itself, lives exactly as long as the manager.
bool X11ScreenAccess::WindowManagerRuns() {
    PropertyRequest onRoot(c_, connection_.Root(), netSupportingWmCheck_, XCB_ATOM_WINDOW, 1);
    const xcb_window_t check = ReadCardinalOrWindow(onRoot.Take().get());
    if (check == XCB_NONE) return false;
    PropertyRequest onCheck(c_, check, netSupportingWmCheck_, XCB_ATOM_WINDOW, 1);
    return ReadCardinalOrWindow(onCheck.Take().get()) == check;
}

std::optional<WindowHandle> X11ScreenAccess::ForegroundWindow() {
    if (!WindowManagerRuns()) return std::nullopt;
    PropertyRequest active(c_, connection_.Root(), netActiveWindow_, XCB_ATOM_WINDOW, 1);
    const xcb_window_t window = ReadCardinalOrWindow(active.Take().get());
    if (window == XCB_NONE) return std::nullopt;
    return window;
}

TRect X11ScreenAccess::WindowRect(WindowHandle window) {
    // All three questions go out together; a window that is gone answers none of them.
    auto geometryCookie = xcb_get_geometry(c_, window);
    auto originCookie = xcb_translate_coordinates(c_, window, connection_.Root(), 0, 0);
    PropertyRequest extentsRequest(c_, window, netFrameExtents_, XCB_ATOM_CARDINAL, 4);

    auto geometry = TakeReply<xcb_get_geometry_reply_t>(c_, geometryCookie, xcb_get_geometry_reply);
    auto origin = TakeReply<xcb_translate_coordinates_reply_t>(c_, originCookie, xcb_translate_coordinates_reply);
    auto extents = extentsRequest.Take();
    if (!geometry || !origin) return {};

    // Left, right, top, bottom: what the manager's frame adds around the client.
    std::uint32_t frame[4] = {0, 0, 0, 0};
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16)
        std::memcpy(frame, xcb_get_property_value(extents.get()), sizeof frame);

    const TRect primary = PrimaryArea();
    const std::int64_t border = geometry->border_width;
    const std::int64_t x = std::int64_t(origin->dst_x) - primary.left;
    const std::int64_t y = std::int64_t(origin->dst_y) - primary.top;
    return {Clamped(x - border - frame[0]), Clamped(y - border - frame[2]),
            Clamped(x + geometry->width + border + frame[1]), Clamped(y + geometry->height + border + frame[3])};
}

void X11ScreenAccess::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}
