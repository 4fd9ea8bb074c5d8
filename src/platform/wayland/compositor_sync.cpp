#include "compositor_sync.h"

#include "toolkit_connection.h"

#include <wayland-client.h>

void WaitUntilCompositorCaughtUp(std::chrono::milliseconds bound) {
    wl_display* display = ToolkitDisplay();
    if (!display) return;
    // A sync on a queue of our own, so that no event of the toolkit's is dispatched here.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    WaitUntilAnswered(display, queue, wl_display_sync(wrapper), bound);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
}
