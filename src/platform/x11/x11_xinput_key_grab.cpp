#include "x11_xinput_key_grab.h"

#include "xcb_connection.h"

#include <xcb/xinput.h>

#include <algorithm>

namespace {

// The X server gives the virtual core keyboard this id; window managers grab keys on it.
constexpr xcb_input_device_id_t kVirtualCoreKeyboard = 3;

// The extension's opcode once the server has agreed to speak XInput2 with us; 0 when it has not.
std::uint8_t XInput2Opcode(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present) return 0;
    auto version = TakeReply<xcb_input_xi_query_version_reply_t>(c, xcb_input_xi_query_version(c, 2, 0),
                                                                  xcb_input_xi_query_version_reply);
    return version && version->major_version >= 2 ? extension->major_opcode : 0;
}

}  // namespace

void XInputKeyGrab::Grab(const std::vector<xcb_keycode_t>& keycodes, const std::vector<std::uint16_t>& modifiers) {
    Ungrab();
    if (opcode_ == 0) opcode_ = XInput2Opcode(c_);
    if (opcode_ == 0) return;
    modifiers_.assign(modifiers.begin(), modifiers.end());
    const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
    std::vector<xcb_input_xi_passive_grab_device_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes)
        cookies.push_back(xcb_input_xi_passive_grab_device(
            c_, XCB_CURRENT_TIME, root_, XCB_NONE, keycode, kVirtualCoreKeyboard, std::uint16_t(modifiers_.size()), 1,
            XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask,
            modifiers_.data()));
    // The reply lists only the combinations refused; the rest are held.
    for (auto cookie : cookies)
        TakeReply<xcb_input_xi_passive_grab_device_reply_t>(c_, cookie, xcb_input_xi_passive_grab_device_reply);
    keycodes_ = keycodes;
}

void XInputKeyGrab::Ungrab() {
    if (keycodes_.empty()) return;
    // Ungrabbing a combination someone else holds leaves theirs alone.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes_)
        cookies.push_back(xcb_input_xi_passive_ungrab_device_checked(c_, root_, keycode, kVirtualCoreKeyboard,
                                                                     std::uint16_t(modifiers_.size()),
                                                                     XCB_INPUT_GRAB_TYPE_KEYCODE, modifiers_.data()));
    for (auto cookie : cookies) RequestSucceeded(c_, cookie);
    keycodes_.clear();
}

bool XInputKeyGrab::IsPress(const xcb_generic_event_t* event) const {
    if (opcode_ == 0 || (event->response_type & 0x7F) != XCB_GE_GENERIC) return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_KEY_PRESS) return false;
    const auto* key = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
    return std::count(keycodes_.begin(), keycodes_.end(), xcb_keycode_t(key->detail)) > 0;
}
