// Who holds Print on this X display, asked the only way X answers it: by trying to grab the key
// ourselves. A core passive grab and an XInput2 one are separate lists in the server, and a
// grab only fails against a grab of its own kind, so each kind is asked on its own.
//   print_grab_probe core   prints "core free" or "core held"
//   print_grab_probe xi2    prints "xi2 free" or "xi2 held" (on the virtual core keyboard,
//                           the device window managers grab keys on)
// Each probe gives its grab back at once; exit status 2 when the display or the XInput2
// extension is missing.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr xcb_keysym_t kPrintKeysym = 0xff61;
// The X server gives the virtual core keyboard this id; muffin and mutter grab on it.
constexpr xcb_input_device_id_t kVirtualCoreKeyboard = 3;

xcb_keycode_t PrintKeycode(xcb_connection_t* c) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, kPrintKeysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

bool CoreGrabSucceeds(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t key) {
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, 0, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool ok = error == nullptr;
    std::free(error);
    if (ok) xcb_request_check(c, xcb_ungrab_key_checked(c, key, root, 0));
    return ok;
}

// How many of the modifier combinations the server refused; the others are ours afterwards.
int XiGrab(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t key, const std::vector<std::uint32_t>& modifiers) {
    const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS;
    auto* reply = xcb_input_xi_passive_grab_device_reply(
        c,
        xcb_input_xi_passive_grab_device(c, XCB_CURRENT_TIME, root, XCB_NONE, key, kVirtualCoreKeyboard,
                                         std::uint16_t(modifiers.size()), 1, XCB_INPUT_GRAB_TYPE_KEYCODE,
                                         XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask,
                                         modifiers.data()),
        nullptr);
    if (!reply) return int(modifiers.size());
    const int failed = reply->num_modifiers;
    std::free(reply);
    return failed;
}

void XiUngrab(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t key, const std::vector<std::uint32_t>& modifiers) {
    xcb_request_check(c, xcb_input_xi_passive_ungrab_device_checked(c, root, key, kVirtualCoreKeyboard,
                                                                    std::uint16_t(modifiers.size()),
                                                                    XCB_INPUT_GRAB_TYPE_KEYCODE, modifiers.data()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s core|xi2\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    const xcb_keycode_t key = PrintKeycode(c);
    if (!xinput || !xinput->present || key == 0) return 2;

    const std::string_view mode = argv[1];
    int status = 0;
    if (mode == "core") {
        std::printf("core %s\n", CoreGrabSucceeds(c, root, key) ? "free" : "held");
    } else if (mode == "xi2") {
        const std::vector<std::uint32_t> none{0};
        const bool free = XiGrab(c, root, key, none) == 0;
        if (free) XiUngrab(c, root, key, none);
        std::printf("xi2 %s\n", free ? "free" : "held");
    } else {
        status = 2;
    }
    xcb_disconnect(c);
    return status;
}
