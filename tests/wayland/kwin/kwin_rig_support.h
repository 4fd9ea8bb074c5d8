// Key presses on the KWin rig, through KWin's fake-input protocol (kwin_fake_key).
#pragma once

#include <initializer_list>

// Presses and releases each key in turn (evdev codes); true when KWin took them all.
bool PressKeys(std::initializer_list<int> evdevCodes);

namespace evdev {
inline constexpr int kEnter = 28;
inline constexpr int kA = 30;
inline constexpr int kPrint = 99;
}  // namespace evdev
