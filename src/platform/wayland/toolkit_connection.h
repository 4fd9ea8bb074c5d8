// The toolkit's own Wayland connection, for requests of ours on it: its display and a
// window's surface, and reading what the compositor sends on a queue of our own.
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

// Reads what the compositor sent and dispatches this queue's part of it; false when nothing
// came within `timeoutMs` or the connection failed. The toolkit's own thread may read the
// same socket: the prepare/read protocol of libwayland shares it.
bool DispatchQueueOnce(wl_display* display, wl_event_queue* queue, int timeoutMs);

// Waits until the compositor answers `callback` (a sync's or a frame's), made on `queue`, or
// until `bound` has passed; destroys it. True when it was answered.
bool WaitUntilAnswered(wl_display* display, wl_event_queue* queue, wl_callback* callback,
                       std::chrono::milliseconds bound);
