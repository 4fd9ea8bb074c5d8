// Waits for the X server and the window manager to act on the toolkit's window requests (a
// window just hidden is gone from the screen before the caller goes on), and mends what the
// toolkit leaves behind on a window.
#pragma once

#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <optional>

// How long a hidden window may take to leave the screen before the caller goes on anyway: a
// window manager (or a compositing manager fading the window out) that is held up for longer
// than this is taken as done.
inline constexpr std::chrono::milliseconds kHideBound{300};

// Once the toolkit has hidden `window`: returns when neither the window nor the frame the
// window manager put around it is mapped any more and, under a compositing manager, once the
// screen where it was has been repainted without it and stopped changing (a fade-out), or
// when `bound` has passed. Hiding only
// unmaps our own window; the frame stays on the screen, and may still show our pixels, until
// the window manager gets round to unmapping it.
void WaitUntilWindowHidden(WId window, std::chrono::milliseconds bound = kHideBound);

// The window is to be mapped in the normal state from now on. Once the window manager itself
// has brought a minimised window back (from the task bar), the toolkit still asks for it to
// be mapped minimised (WM_HINTS' initial state), so its next hide and show would minimise it
// again.
void MarkWindowMapsNormal(WId window);

// Makes `window` fully transparent under a compositing manager (_NET_WM_WINDOW_OPACITY 0),
// or opaque again (the property removed). Muffin, for one, then hides it at once, with no
// fade-out that a shot could catch.
void SetWindowSeeThrough(WId window, bool seeThrough);

// Whether the X server's input focus is on `window` or inside it, now (a round trip); nothing
// when the server cannot be asked.
std::optional<bool> WindowHasInputFocus(WId window);
