/*
 * Tells from the root window's pixels when a compositing manager has taken a window off the
 * screen. WaitUntilWindowHidden first asks whether such a manager owns the screen's selection,
 * then has the area polled here until it differs from the first picture and holds still. No state
 * is kept between calls.
 */
#include "compositor_wait.h"

#include "xcb_connection.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fade moves on every frame (10-17 ms at the usual rates): the screen is taken as settled
// once the area has shown the same pixels for longer than a few frames.
constexpr std::chrono::milliseconds kSettled{40};
constexpr std::chrono::milliseconds kLookInterval{4};

std::vector<std::uint8_t> PixelsOf(xcb_connection_t* connection, xcb_window_t root, const xcb_rectangle_t& area) {
    const auto image = TakeReply<xcb_get_image_reply_t>(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, area.x, area.y, area.width, area.height, ~0u),
        xcb_get_image_reply);
    // The server refuses an area that reaches off the screen; the empty result makes the wait end
    // at once.
    if (!image) return {};
    const std::uint8_t* data = xcb_get_image_data(image.get());
    return {data, data + xcb_get_image_data_length(image.get())};
}

}  // namespace

bool CompositingManagerRuns(xcb_connection_t* connection, int screenNumber) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    // The 1 asks for an existing atom only: a name nobody has interned comes back as XCB_NONE.
    const auto atom = TakeReply<xcb_intern_atom_reply_t>(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(name.size()), name.c_str()), xcb_intern_atom_reply);
    if (!atom || atom->atom == XCB_NONE) return false;
    const auto owner = TakeReply<xcb_get_selection_owner_reply_t>(
        connection, xcb_get_selection_owner(connection, atom->atom), xcb_get_selection_owner_reply);
    return owner && owner->owner != XCB_NONE;
}

void WaitUntilRepaintedWithout(xcb_connection_t* connection, xcb_window_t root, const xcb_rectangle_t& area,
                               std::chrono::steady_clock::time_point deadline) {
    if (area.width == 0 || area.height == 0) return;
    // Taken as the window's own picture: if the repaint came earlier, or what lies behind looks
    // the same, the wait runs to the deadline.
    const std::vector<std::uint8_t> window = PixelsOf(connection, root, area);
    if (window.empty()) return;
    std::vector<std::uint8_t> last = window;
    auto lastChange = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLookInterval);
        std::vector<std::uint8_t> now = PixelsOf(connection, root, area);
        if (now.empty()) return;
        const auto at = std::chrono::steady_clock::now();
        // Each change restarts the 40 ms: a fade last seen moving at 60 ms counts as settled from
        // 100 ms on.
        if (now != last) {
            last = std::move(now);
            lastChange = at;
        } else if (last != window && at - lastChange >= kSettled) {
            return;
        }
    }
}
