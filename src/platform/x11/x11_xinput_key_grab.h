// The hot key's grabs made once more through XInput2, beside the core ones. The X server keeps
// the two kinds apart: a core grab never fails against an XInput2 grab of the same key, and the
// grab made last wins the press. Desktops that take their keys through XInput2 (Cinnamon's
// muffin) and start after us, as at login, would take Print without anyone seeing it. Held
// through XInput2 as well, the key is ours first: their later grab is the one refused.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

class XInputKeyGrab {
public:
    XInputKeyGrab(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
    ~XInputKeyGrab() { Ungrab(); }
    XInputKeyGrab(const XInputKeyGrab&) = delete;
    XInputKeyGrab& operator=(const XInputKeyGrab&) = delete;

    // Grabs each keycode with each modifier combination on the virtual core keyboard. Combinations
    // another client holds through XInput2 already are left to it: our core grab, being later,
    // wins those presses anyway. Without XInput2 2.0 nothing is grabbed.
    void Grab(const std::vector<xcb_keycode_t>& keycodes, const std::vector<std::uint16_t>& modifiers);
    void Ungrab();
    // Whether `event` is an XInput2 press of one of the grabbed keys (the grab's presses come
    // in that form, not as core key presses).
    bool IsPress(const xcb_generic_event_t* event) const;

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::uint8_t opcode_ = 0;
    std::vector<xcb_keycode_t> keycodes_;
    std::vector<std::uint32_t> modifiers_;
};
