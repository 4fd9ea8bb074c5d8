// A window of ours made invisible where it is for a shot, and not hidden: it stays mapped, so a
// compositor that focuses every window it maps (GNOME's mutter) leaves the keyboard focus
// where it is when the window is drawn again, and there is no closing animation to wait out.
#pragma once

#include <QSize>

class QWindow;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;

class InvisibleInPlace {
public:
    // Gives `window`'s surface a fully transparent picture of its size, which also lets pointer
    // presses through to what lies below, and returns once the compositor has drawn a frame with
    // it (or a moment has passed). False, with nothing changed, where the window has no surface
    // yet or the compositor offers no shared memory.
    bool MakeInvisible(QWindow& window);

    // The window takes pointer presses again, and the whole of the toolkit's next picture of it
    // is taken: the caller has the toolkit draw it at once.
    void EndInvisible(QWindow& window);

private:
    bool Connect(wl_display* display);
    wl_buffer* TransparentBuffer(QSize pixels);

    // Ours, on the toolkit's connection; they live as long as it.
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    // Kept for the next shot of the same size: the toolkit's own picture replaces it at the end
    // of each shot, after which the compositor holds it no more.
    wl_buffer* buffer_ = nullptr;
    QSize bufferSize_;
};
