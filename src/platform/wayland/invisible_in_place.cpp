#include "invisible_in_place.h"

#include "compositor_sync.h"
#include "toolkit_connection.h"

#include <QWindow>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kCompositorVersion = 4;
constexpr int kWholeSurface = std::numeric_limits<std::int32_t>::max();

struct Globals {
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !globals->shm)
        globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !globals->compositor)
        globals->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, kCompositorVersion)));
}
void OnGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemoved};

// The surface's size in buffer pixels, as the toolkit draws it: the window with the frame it
// draws itself (Wayland has no window manager's frame), at the window's scale.
QSize SurfacePixels(const QWindow& window) {
    const QSize logical = window.frameGeometry().size();
    const qreal scale = window.devicePixelRatio();
    return {int(std::ceil(logical.width() * scale)), int(std::ceil(logical.height() * scale))};
}

}  // namespace

bool InvisibleInPlace::Connect(wl_display* display) {
    if (queue_) return shm_ && compositor_;
    queue_ = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    Globals globals;
    globals.registry = wl_display_get_registry(wrapper);
    wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
    WaitUntilAnswered(display, queue_, wl_display_sync(wrapper), kCompositorSyncBound);
    wl_registry_destroy(globals.registry);
    wl_proxy_wrapper_destroy(wrapper);
    shm_ = globals.shm;
    compositor_ = globals.compositor;
    return shm_ && compositor_;
}

// Shared memory that is all zeros: transparent black in premultiplied ARGB.
wl_buffer* InvisibleInPlace::TransparentBuffer(QSize pixels) {
    if (buffer_ && bufferSize_ == pixels) return buffer_;
    if (buffer_) wl_buffer_destroy(buffer_);
    buffer_ = nullptr;
    const std::int32_t stride = pixels.width() * 4;
    const std::int64_t bytes = std::int64_t(stride) * pixels.height();
    if (pixels.isEmpty() || bytes > std::numeric_limits<std::int32_t>::max()) return nullptr;
    const int memory = memfd_create("pictavan-invisible", MFD_CLOEXEC);
    if (memory < 0) return nullptr;
    if (ftruncate(memory, bytes) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(shm_, memory, std::int32_t(bytes));
        buffer_ = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        bufferSize_ = pixels;
    }
    close(memory);
    return buffer_;
}

bool InvisibleInPlace::MakeInvisible(QWindow& window) {
    wl_display* display = ToolkitDisplay();
    wl_surface* surface = ToolkitSurface(window);
    if (!display || !surface || !Connect(display)) return false;
    wl_buffer* buffer = TransparentBuffer(SurfacePixels(window));
    if (!buffer) return false;

    wl_region* nothing = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);
    // An opaque region left as the toolkit set it would have the compositor draw the clear
    // pixels as black.
    wl_surface_set_opaque_region(surface, nullptr);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, kWholeSurface, kWholeSurface);
    // The frame's answer on our queue, not the toolkit's.
    auto* ours = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue_);
    wl_callback* drawn = wl_surface_frame(ours);
    wl_proxy_wrapper_destroy(ours);
    wl_surface_commit(surface);
    WaitUntilAnswered(display, queue_, drawn, kCompositorSyncBound);
    return true;
}

void InvisibleInPlace::EndInvisible(QWindow& window) {
    wl_surface* surface = ToolkitSurface(window);
    if (!surface) return;
    // Both wait for the toolkit's next commit: the compositor keeps what it was not told had
    // changed, here all of it.
    wl_surface_set_input_region(surface, nullptr);
    wl_surface_damage(surface, 0, 0, kWholeSurface, kWholeSurface);
}
