/*
 * Acts as an X client of its own, apart from the code under test, so that tests can paint, read
 * back, create windows and grab keys and then see what another connection makes of it. The
 * constructor reads the root window and its pixel layout once, and the drawing and reading methods
 * rely on those values. Methods that change the server's state wait for it before they return, so
 * the next query from any connection finds the change made. The free functions run command-line
 * tools, pick numbers out of their output and poll for conditions that come about later.
 */
#include "x11_test_support.h"

#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace {

constexpr xcb_keysym_t kPrintKeysym = 0xff61;

// Owns one reply that xcb allocated with malloc and frees it at the end of the scope. A failed
// request gives a null pointer, so test the reply before using ->. Don't copy one: both copies
// would free the same block.
template <typename T>
struct Reply {
    T* p;
    ~Reply() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

}  // namespace

TestDisplay::TestDisplay() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked for
    // before the setup is read.
    if (xcb_connection_has_error(c_)) throw std::runtime_error("the X11 tests need an X display (run them through the rig)");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // The display string may name a screen other than the first; xcb_connect gives its number, and
    // the iterator is stepped to it.
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    rootDepth_ = it.data->root_depth;
    colourMap_ = it.data->default_colormap;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    mostSignificantByteFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // The space a pixel takes can be larger than its depth: depth 24 is commonly stored in 32
    // bits.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == rootDepth_) bitsPerPixel_ = formats.data->bits_per_pixel;
    for (auto depths = xcb_screen_allowed_depths_iterator(it.data); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == it.data->root_visual) {
                masks_[0] = visuals.data->red_mask;
                masks_[1] = visuals.data->green_mask;
                masks_[2] = visuals.data->blue_mask;
            }
}

TestDisplay::~TestDisplay() { xcb_disconnect(c_); }

// The 0 (only_if_exists) makes the server create an unknown name, so XCB_ATOM_NONE comes back only
// when the request fails.
xcb_atom_t TestDisplay::Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r{
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr)};
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The server handles one connection's requests in order, so once this reply arrives every earlier
// request has been carried out. The reply itself is of no interest.
void TestDisplay::Sync() {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// Builds the root visual's pixel value for a 0xRRGGBB colour, placing each channel by its mask.
std::uint32_t TestDisplay::PixelOf(std::uint32_t rgb) const {
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t mask = masks_[i];
        if (mask == 0) continue;
        const int shift = __builtin_ctz(mask);
        const int bits = __builtin_popcount(mask);
        const std::uint32_t v8 = rgb >> (16 - 8 * i) & 0xFF;
        // Channels of up to 8 bits drop the low bits: 0xFF in 5 bits is 0x1F. Wider ones repeat
        // the byte from the top down so that full white stays full: 0xFF in 10 bits is 0x3FC, then
        // 0x3, together 0x3FF.
        std::uint32_t v = bits <= 8 ? v8 >> (8 - bits) : 0;
        for (int filled = 0; bits > 8 && filled < bits; filled += 8)
            v |= bits - filled >= 8 ? v8 << (bits - filled - 8) : v8 >> (8 - (bits - filled));
        pixel |= v << shift & mask;
    }
    return pixel;
}

// Turns raw pixel values, such as ReadPixels returns, into 0xRRGGBB by asking the server's default
// colour map, in the same order. Large inputs go in batches to keep each request within the
// protocol's length limit.
std::vector<std::uint32_t> TestDisplay::ShownColours(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint32_t> shown;
    shown.reserve(pixels.size());
    const std::size_t batch = 16384;
    for (std::size_t first = 0; first < pixels.size(); first += batch) {
        const std::uint32_t n = std::uint32_t(std::min(batch, pixels.size() - first));
        Reply<xcb_query_colors_reply_t> reply{
            xcb_query_colors_reply(c_, xcb_query_colors(c_, colourMap_, n, pixels.data() + first), nullptr)};
        if (!reply) throw std::runtime_error("QueryColors failed");
        const xcb_rgb_t* colours = xcb_query_colors_colors(reply.p);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Scales 16 bits to 8 with rounding: 65535 gives 255 and 0x8080 gives 128.
            const auto to8 = [](std::uint16_t v) { return (std::uint32_t(v) * 255 + 32767) / 65535; };
            shown.push_back(to8(colours[i].red) << 16 | to8(colours[i].green) << 8 | to8(colours[i].blue));
        }
    }
    return shown;
}

// Returns raw pixel values row by row from the top, not RGB. The area must have a width above zero
// and lie on the root, since GetImage fails outside it and this then throws.
std::vector<std::uint32_t> TestDisplay::ReadPixels(const TRect& area) {
    std::vector<std::uint32_t> pixels;
    const std::size_t bytesPerPixel = bitsPerPixel_ / 8;
    // Bands small enough for one reply each.
    const int bandRows = std::max(1, int(4000000 / (std::size_t(area.Width()) * bytesPerPixel)));
    for (int top = area.top; top < area.bottom; top += bandRows) {
        const int rows = std::min(bandRows, area.bottom - top);
        Reply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area.left), std::int16_t(top),
                          std::uint16_t(area.Width()), std::uint16_t(rows), ~0u),
            nullptr)};
        if (!reply) throw std::runtime_error("GetImage failed");
        const std::uint8_t* data = xcb_get_image_data(reply.p);
        // Rows may be padded, so the stride is taken from the reply's length rather than from the
        // width.
        const std::size_t rowBytes = std::size_t(xcb_get_image_data_length(reply.p)) / std::size_t(rows);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < area.Width(); ++x) {
                const std::uint8_t* p = data + std::size_t(r) * rowBytes + std::size_t(x) * bytesPerPixel;
                std::uint32_t v = 0;
                for (std::size_t b = 0; b < bytesPerPixel; ++b)
                    v |= std::uint32_t(p[b]) << (8 * (mostSignificantByteFirst_ ? bytesPerPixel - 1 - b : b));
                pixels.push_back(v);
            }
    }
    return pixels;
}

void TestDisplay::PutPicture(const TRect& area, const std::function<std::uint32_t(int, int)>& rgb) {
    PutPictureOn(root_, area, rgb);
}

// Calls rgb with the drawable's own coordinates, not offsets within the area. The drawable must
// have the root's depth, because the image is sent with that depth.
void TestDisplay::PutPictureOn(xcb_drawable_t drawable, const TRect& area,
                               const std::function<std::uint32_t(int, int)>& rgb) {
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, drawable, 0, nullptr);
    const int width = int(area.Width());
    const std::size_t bytesPerPixel = bitsPerPixel_ / 8;
    // Rounds each row up to 4 bytes: 3 pixels of 2 bytes are 6 bytes, sent as 8.
    const std::size_t rowBytes = (std::size_t(width) * bytesPerPixel + 3) / 4 * 4;
    // Bands small enough for one request each.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c_)) * 4 - 64;
    const int bandRows = int(std::max<std::size_t>(1, std::min<std::size_t>(64, maxBytes / rowBytes)));
    std::vector<std::uint8_t> band(rowBytes * std::size_t(bandRows));
    for (int top = area.top; top < area.bottom; top += bandRows) {
        const int rows = std::min(bandRows, area.bottom - top);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = PixelOf(rgb(area.left + x, top + r));
                std::uint8_t* p = &band[std::size_t(r) * rowBytes + std::size_t(x) * bytesPerPixel];
                for (std::size_t b = 0; b < bytesPerPixel; ++b)
                    p[b] = std::uint8_t(v >> (8 * (mostSignificantByteFirst_ ? bytesPerPixel - 1 - b : b)));
            }
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, std::uint16_t(width), std::uint16_t(rows),
                      std::int16_t(area.left), std::int16_t(top), 0, rootDepth_, std::uint32_t(rowBytes * rows),
                      band.data());
    }
    xcb_free_gc(c_, gc);
    Sync();
}

// The outer rectangle includes the border, while X wants the size without it: 206 x 106 with a
// border of 3 asks for 200 x 100. The window stays hidden until Map.
xcb_window_t TestDisplay::CreateWindow(const TRect& outer, std::uint16_t border, const std::string& title,
                                       bool utf8Title) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {0x336699};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, std::int16_t(outer.left), std::int16_t(outer.top),
                      std::uint16_t(outer.Width() - 2 * border), std::uint16_t(outer.Height() - 2 * border), border,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t property = utf8Title ? Atom("_NET_WM_NAME") : xcb_atom_t(XCB_ATOM_WM_NAME);
    const xcb_atom_t type = utf8Title ? Atom("UTF8_STRING") : xcb_atom_t(XCB_ATOM_STRING);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 8, std::uint32_t(title.size()), title.data());
    Sync();
    return w;
}

// Under a window manager the server passes the map request on to it, so the window may not be
// framed or shown yet on return. Wait for that with WaitFor, for example on Parent.
void TestDisplay::Map(xcb_window_t window) {
    xcb_map_window(c_, window);
    Sync();
}

void TestDisplay::Destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    Sync();
}

// A window still directly under the root has no frame around it. XCB_NONE comes back for a window
// that is gone, and for the root itself.
xcb_window_t TestDisplay::Parent(xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr)};
    return tree ? tree->parent : xcb_window_t(XCB_NONE);
}

void TestDisplay::SetRootWindowProperty(const char* name, xcb_window_t value) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom(name), XCB_ATOM_WINDOW, 32, 1, &value);
    Sync();
}

void TestDisplay::DeleteRootProperty(const char* name) {
    xcb_delete_property(c_, root_, Atom(name));
    Sync();
}

std::vector<xcb_keycode_t> TestDisplay::PrintKeycodes() {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
    std::vector<xcb_keycode_t> result;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kPrintKeysym);
    // Several keycodes may carry the keysym; the list ends with XCB_NO_SYMBOL and is null when
    // there are none.
    for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) result.push_back(*k);
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return result;
}

// The checked request waits for the server's verdict, so no Sync is needed. It returns false when
// another client already holds this key with these modifiers.
bool TestDisplay::GrabKey(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_generic_error_t* error = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool ok = !error;
    std::free(error);
    return ok;
}

void TestDisplay::UngrabKey(xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_ungrab_key(c_, keycode, root_, modifiers);
    Sync();
}

// The mask also has the bits of pressed pointer buttons, and is 0 if the query fails.
std::uint16_t TestDisplay::ModifierState() {
    Reply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr)};
    return pointer ? pointer->mask : 0;
}

// Gives the shell's exit code, or -1 if it could not be started or was ended by a signal.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects standard output only and drops the exit status; a pipe that can't be opened gives an
// empty string.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Skips anything up to the first digit or minus sign after the label, even across lines. Base 0
// lets it read 0x numbers too. A result of -1 can mean a missing label or number as well as a real
// -1.
long NumberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    const char* p = text.c_str() + at + label.size();
    while (*p && !(*p == '-' || (*p >= '0' && *p <= '9'))) ++p;
    return *p ? std::strtol(p, nullptr, 0) : -1;
}

// Tests the condition before the deadline, so one that is already true succeeds even with a
// timeout of 0. Qt events are processed between tries, as a condition may depend on a handler that
// runs from the event loop.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
