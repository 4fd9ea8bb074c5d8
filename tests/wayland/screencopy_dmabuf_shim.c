// Preloaded into xdg-desktop-portal-wlr on the test rig only. That backend (0.7) refuses to
// stream when the compositor offers no DMA-BUF buffer for a screencopy frame, which is the
// case on a headless compositor without a GPU, although it can stream shared memory. So
// whenever a zwlr_screencopy_frame_v1 announced a shared-memory buffer but no linux_dmabuf
// before buffer_done, this shim announces a linux_dmabuf of the matching DRM format too;
// the backend then negotiates shared-memory frames with PipeWire.
//
// It wraps wl_proxy_add_listener: the backend's listener is kept per frame and called with
// the backend's own data, so nothing else about the frame changes.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>
#include <wayland-client-core.h>

// The events of zwlr_screencopy_frame_v1, version 3, in protocol order.
struct screencopy_frame_listener {
    void (*buffer)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
    void (*flags)(void*, struct wl_proxy*, uint32_t flags);
    void (*ready)(void*, struct wl_proxy*, uint32_t sec_hi, uint32_t sec_lo, uint32_t nsec);
    void (*failed)(void*, struct wl_proxy*);
    void (*damage)(void*, struct wl_proxy*, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void (*linux_dmabuf)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height);
    void (*buffer_done)(void*, struct wl_proxy*);
};

struct frame_state {
    struct wl_proxy* frame;
    const struct screencopy_frame_listener* backend;
    int shm_seen, dmabuf_seen;
    uint32_t format, width, height;
};

// Frames live for one capture each; a small ring is plenty for the one or two in flight.
enum { FRAME_SLOTS = 64 };
static struct frame_state frames[FRAME_SLOTS];
static unsigned next_slot;

static struct frame_state* state_of(struct wl_proxy* frame) {
    for (unsigned i = 0; i < FRAME_SLOTS; ++i) {
        if (frames[i].frame == frame) return &frames[i];
    }
    return NULL;
}

// wl_shm formats are DRM fourcc codes except the two oldest, which have codes of their own.
static uint32_t drm_format_of(uint32_t shm_format) {
    if (shm_format == 0) return 0x34325241;  // WL_SHM_FORMAT_ARGB8888 -> DRM_FORMAT_ARGB8888 'AR24'
    if (shm_format == 1) return 0x34325258;  // WL_SHM_FORMAT_XRGB8888 -> DRM_FORMAT_XRGB8888 'XR24'
    return shm_format;
}

static void on_buffer(void* data, struct wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height,
                      uint32_t stride) {
    struct frame_state* s = state_of(frame);
    if (s) {
        s->shm_seen = 1;
        s->format = format, s->width = width, s->height = height;
        if (s->backend->buffer) s->backend->buffer(data, frame, format, width, height, stride);
    }
}

static void on_linux_dmabuf(void* data, struct wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height) {
    struct frame_state* s = state_of(frame);
    if (s) {
        s->dmabuf_seen = 1;
        if (s->backend->linux_dmabuf) s->backend->linux_dmabuf(data, frame, format, width, height);
    }
}

static void on_buffer_done(void* data, struct wl_proxy* frame) {
    struct frame_state* s = state_of(frame);
    if (!s) return;
    if (s->shm_seen && !s->dmabuf_seen && s->backend->linux_dmabuf) {
        s->backend->linux_dmabuf(data, frame, drm_format_of(s->format), s->width, s->height);
    }
    if (s->backend->buffer_done) s->backend->buffer_done(data, frame);
}

#define FORWARD(event, ...)                                 \
    struct frame_state* s = state_of(frame);                \
    if (s && s->backend->event) s->backend->event(data, frame, __VA_ARGS__)

static void on_flags(void* data, struct wl_proxy* frame, uint32_t flags) { FORWARD(flags, flags); }
static void on_ready(void* data, struct wl_proxy* frame, uint32_t hi, uint32_t lo, uint32_t nsec) {
    FORWARD(ready, hi, lo, nsec);
}
static void on_damage(void* data, struct wl_proxy* frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    FORWARD(damage, x, y, w, h);
}
static void on_failed(void* data, struct wl_proxy* frame) {
    struct frame_state* s = state_of(frame);
    if (s && s->backend->failed) s->backend->failed(data, frame);
}

static const struct screencopy_frame_listener shim_listener = {
    on_buffer, on_flags, on_ready, on_failed, on_damage, on_linux_dmabuf, on_buffer_done,
};

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data) {
    static int (*real)(struct wl_proxy*, void (**)(void), void*);
    if (!real) real = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") != 0) {
        return real(proxy, implementation, data);
    }
    struct frame_state* s = &frames[next_slot++ % FRAME_SLOTS];
    memset(s, 0, sizeof *s);
    s->frame = proxy;
    s->backend = (const struct screencopy_frame_listener*)implementation;
    return real(proxy, (void (**)(void))&shim_listener, data);
}
