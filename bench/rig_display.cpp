#include "rig_display.h"

#include "platform/x11/x11_desktop.h"

#include <memory>

#include "screen_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>

ScreenKind RigScreenKind() {
    const char* kind = std::getenv("PICTAVAN_BENCH_SCREEN");
    return kind && std::string(kind) == "busy" ? ScreenKind::Busy : ScreenKind::Desktop;
}

RigDisplay::RigDisplay() : c_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(c_)) screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
}

RigDisplay::~RigDisplay() { xcb_disconnect(c_); }

bool RigDisplay::Holds(int width, int height) const {
    return width <= screen_->width_in_pixels && height <= screen_->height_in_pixels;
}

void RigDisplay::Show(int width, int height) {
    if (shownWidth_ == width && shownHeight_ == height) return;
    const ScreenPicture picture = MakeScreenPicture(width, height, RigScreenKind());
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, Root(), 0, nullptr);
    // In bands of rows, each within the server's largest request.
    const int bandRows = std::max(1, int(xcb_get_maximum_request_length(c_) * 4 / picture.Stride()) - 1);
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, Root(), gc, std::uint16_t(width), std::uint16_t(rows), 0,
                      std::int16_t(top), 0, screen_->root_depth, std::uint32_t(picture.Stride() * std::size_t(rows)),
                      picture.bgrx.data() + picture.Stride() * std::size_t(top));
    }
    xcb_free_gc(c_, gc);
    Sync();
    shownWidth_ = width;
    shownHeight_ = height;
}

void RigDisplay::Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

ShmFrame::ShmFrame(xcb_connection_t* c, std::size_t bytes) : c_(c), bytes_(bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    data_ = shmat(id, nullptr, 0);
    segment_ = xcb_generate_id(c);
    std::free(xcb_request_check(c, xcb_shm_attach_checked(c, segment_, std::uint32_t(id), 0)));
    // Gone once both sides let go of it, even if the benchmark is cut short.
    shmctl(id, IPC_RMID, nullptr);
}

ShmFrame::~ShmFrame() {
    xcb_shm_detach(c_, segment_);
    shmdt(data_);
}

void ShmFrame::Grab(xcb_window_t root, int width, int height) {
    std::free(xcb_shm_get_image_reply(c_,
                                      xcb_shm_get_image(c_, root, 0, 0, std::uint16_t(width), std::uint16_t(height),
                                                        ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                                      nullptr));
}

RigDisplay& Raw() {
    static RigDisplay display;
    return display;
}

X11Desktop& Desktop() {
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::Connect();
    return *desktop;
}
