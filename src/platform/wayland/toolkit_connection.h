// The toolkit's own Wayland connection, for requests of ours on it: its display and a
// window's surface, and waiting for the compositor's answer on a queue of our own.
#pragma once

#include <chrono>

struct wl_display;
struct wl_callback;
struct wl_event_queue;
struct wl_surface;
class QWindow;

// The toolkit's display; null on another platform.
wl_display* ToolkitDisplay();

// The surface the toolkit made for `window`; null before it is made or on another platform.
wl_surface* ToolkitSurface(QWindow& window);

// Waits until the compositor answers `callback` (a sync's or a frame's), made on `queue`, or
// until `bound` has passed; destroys it.
void WaitUntilAnswered(wl_display* display, wl_event_queue* queue, wl_callback* callback,
                       std::chrono::milliseconds bound);
