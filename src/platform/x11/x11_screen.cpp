#include "x11_screen.h"

#include "imaging/masked_pixels.h"
#include "imaging/screen_copy.h"
#include "x11_error.h"

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace {

TRect Offset(const TRect& r, std::int32_t dx, std::int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Window managers set frame extents as they please; a wild value must not overflow.
std::int32_t Clamped(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// The RandR version the server speaks, 0.0 without the extension. It wants to hear which
// version we speak before answering other requests.
std::pair<int, int> RandrVersion(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return {0, 0};
    auto version = TakeReply<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version(c, 1, 5),
                                                              xcb_randr_query_version_reply);
    if (!version) return {0, 0};
    return {int(version->major_version), int(version->minor_version)};
}

const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    return nullptr;
}

const xcb_format_t* PixmapFormatOfDepth(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data;
    return nullptr;
}

const char* VisualClassName(std::uint8_t visualClass) {
    switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR: return "DirectColor";
    }
    return "unknown";
}

// How the root window's pixels come in a Z-format image: a TrueColor visual's masks, the
// pixel size and row padding of its depth and the server's byte order. Any TrueColor screen
// whose pixels are whole bytes is read; a screen of colour indices is not.
ScreenPixelFormat RootPixelFormat(const XcbConnection& connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_t* screen = connection.Screen();
    const xcb_visualtype_t* visual = RootVisual(screen);
    const xcb_format_t* pixmapFormat = PixmapFormatOfDepth(setup, screen->root_depth);
    ScreenPixelFormat format;
    if (visual && pixmapFormat) {
        format.layout = {pixmapFormat->bits_per_pixel, visual->red_mask, visual->green_mask, visual->blue_mask,
                         setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
        format.scanlinePad = pixmapFormat->scanline_pad;
    }
    const bool readable = visual && pixmapFormat && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                          MaskedPixelReader::For(format.layout) && format.scanlinePad % 8 == 0 &&
                          format.scanlinePad > 0;
    if (!readable)
        throw X11Error("The X screen's pixel format (depth " + std::to_string(screen->root_depth) + ", " +
                       (visual ? VisualClassName(visual->_class) : "no visual") +
                       ") cannot be read; a TrueColor screen is needed");
    return format;
}

}  // namespace

X11ScreenAccess::X11ScreenAccess(const XcbConnection& connection)
    : connection_(connection), c_(connection.get()),
      netActiveWindow_(connection.Atom("_NET_ACTIVE_WINDOW")),
      netFrameExtents_(connection.Atom("_NET_FRAME_EXTENTS")),
      netSupportingWmCheck_(connection.Atom("_NET_SUPPORTING_WM_CHECK")),
      grab_(c_, connection.Root(), RootPixelFormat(connection)) {
    // RandR 1.3 brought the primary output, 1.5 the monitors (with one marked primary).
    const auto version = RandrVersion(c_);
    hasPrimaryOutput_ = version >= std::pair{1, 3};
    hasMonitors_ = version >= std::pair{1, 5};
}

X11ScreenAccess::Layout X11ScreenAccess::ReadLayout() {
    const xcb_window_t root = connection_.Root();
    // The root's size as it is now (RandR may have changed it since we connected).
    auto geometryCookie = xcb_get_geometry(c_, root);
    xcb_randr_get_monitors_cookie_t monitorsCookie{};
    if (hasMonitors_) monitorsCookie = xcb_randr_get_monitors(c_, root, 1);

    auto geometry = TakeReply<xcb_get_geometry_reply_t>(c_, geometryCookie, xcb_get_geometry_reply);
    const TRect rootRect = geometry ? TRect{0, 0, geometry->width, geometry->height}
                                    : TRect{0, 0, connection_.Screen()->width_in_pixels,
                                            connection_.Screen()->height_in_pixels};
    std::optional<TRect> primary;
    if (hasMonitors_)
        primary = PrimaryMonitor(monitorsCookie);
    else if (hasPrimaryOutput_)
        primary = PrimaryOutput();
    return {primary.value_or(rootRect), rootRect};
}

// The monitor marked primary, else the first one: the same choice as the toolkit's, so the
// pick window, which the toolkit places on its primary screen, covers this very monitor.
std::optional<TRect> X11ScreenAccess::PrimaryMonitor(xcb_randr_get_monitors_cookie_t cookie) {
    auto monitors = TakeReply<xcb_randr_get_monitors_reply_t>(c_, cookie, xcb_randr_get_monitors_reply);
    if (!monitors) return std::nullopt;
    std::optional<TRect> chosen;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& monitor = *it.data;
        if (monitor.width == 0 || monitor.height == 0) continue;
        const TRect rect{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height};
        if (monitor.primary) return rect;
        if (!chosen) chosen = rect;
    }
    return chosen;
}

// RandR before 1.5: the primary output's picture, if one is named and switched on.
std::optional<TRect> X11ScreenAccess::PrimaryOutput() {
    auto primary = TakeReply<xcb_randr_get_output_primary_reply_t>(
        c_, xcb_randr_get_output_primary(c_, connection_.Root()), xcb_randr_get_output_primary_reply);
    if (!primary || primary->output == XCB_NONE) return std::nullopt;
    auto output = TakeReply<xcb_randr_get_output_info_reply_t>(
        c_, xcb_randr_get_output_info(c_, primary->output, XCB_CURRENT_TIME), xcb_randr_get_output_info_reply);
    if (!output || output->crtc == XCB_NONE) return std::nullopt;
    auto crtc = TakeReply<xcb_randr_get_crtc_info_reply_t>(
        c_, xcb_randr_get_crtc_info(c_, output->crtc, XCB_CURRENT_TIME), xcb_randr_get_crtc_info_reply);
    if (!crtc || crtc->width == 0 || crtc->height == 0) return std::nullopt;
    return TRect{crtc->x, crtc->y, crtc->x + crtc->width, crtc->y + crtc->height};
}

ScreenSize X11ScreenAccess::PrimaryScreenSize() { return PrimaryScreenSize(ReadLayout()); }

ScreenSize X11ScreenAccess::PrimaryScreenSize(const Layout& layout) {
    return {std::int32_t(layout.primary.Width()), std::int32_t(layout.primary.Height())};
}

// The part of `source` on the root, in primary coordinates: only that part is read, the rest
// of the bitmap becomes black in the same pass.
X11ScreenAccess::ScreenPart X11ScreenAccess::PartOnScreen(const TRect& source, const TBitmap& target,
                                                          const Layout& layout) {
    const TRect& primary = layout.primary;
    const TRect rootInPrimary = Offset(layout.root, -primary.left, -primary.top);
    const TRect wanted{source.left, source.top, std::int32_t(source.left + std::int64_t(target.Width())),
                       std::int32_t(source.top + std::int64_t(target.Height()))};
    return {Intersect(Intersect(wanted, source), rootInPrimary), primary};
}

void X11ScreenAccess::CopyRect(const TRect& source, TBitmap& target, const Layout& layout) {
    if (target.Empty()) return;
    const ScreenPart part = PartOnScreen(source, target, layout);
    const TRect& onScreen = part.onScreen;
    target.BeginOverwrite();
    if (onScreen.IsEmpty()) return CopyScreenRows(target, source, {}, 0, target.Height());
    // Target rows above and below the screen's part are black; the rest comes band by band.
    const std::int32_t top = onScreen.top - source.top;
    CopyScreenRows(target, source, {}, 0, top);
    grab_.GrabInBands(Offset(onScreen, part.primary.left, part.primary.top),
                      [&](const X11ScreenGrab::Pixels& rows, std::int32_t first, std::int32_t count) {
                          const TRect band{onScreen.left, onScreen.top + first, onScreen.right,
                                           onScreen.top + first + count};
                          CopyScreenRows(target, source, {rows.data, rows.stride, band}, top + first, top + first + count);
                      });
    CopyScreenRows(target, source, {}, onScreen.bottom - source.top, target.Height());
}

void X11ScreenAccess::CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader,
                                        const Layout& layout) {
    if (target.Empty()) return CopyScreenToBitmapAlongside(target, source, {}, reader);
    const ScreenPart part = PartOnScreen(source, target, layout);
    const TRect inRoot = Offset(part.onScreen, part.primary.left, part.primary.top);
    // A screen read in bands is copied first: its bands come while the server serves nobody
    // else, and that hold must not last as long as the reader.
    if (!part.onScreen.IsEmpty() && !grab_.FitsOneBand(inRoot)) {
        CopyRect(source, target, layout);
        return ReadCopiedPicture(target, reader);
    }
    ScreenPixels pixels;
    if (!part.onScreen.IsEmpty()) {
        const X11ScreenGrab::Pixels grabbed = grab_.Grab(inRoot);
        pixels = {grabbed.data, grabbed.stride, part.onScreen};
    }
    CopyScreenToBitmapAlongside(target, source, pixels, reader);
}

void X11ScreenAccess::PrepareForShots() { grab_.Prepare(ReadLayout().primary); }

TPoint X11ScreenAccess::CursorPos(const Layout& layout) {
    const TRect& primary = layout.primary;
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

TRect X11ScreenAccess::WindowRect(WindowHandle window, const Layout& layout) {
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

    const TRect& primary = layout.primary;
    const std::int64_t border = geometry->border_width;
    const std::int64_t x = std::int64_t(origin->dst_x) - primary.left;
    const std::int64_t y = std::int64_t(origin->dst_y) - primary.top;
    return {Clamped(x - border - frame[0]), Clamped(y - border - frame[2]),
            Clamped(x + geometry->width + border + frame[1]), Clamped(y + geometry->height + border + frame[3])};
}

void X11ScreenAccess::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}
