#include "x11_screen_grab.h"

#include "x11_error.h"
#include "imaging/page_touch.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>

namespace {

constexpr std::uint32_t kAllPlanes = ~0u;

// The most one band of a grab holds (in shared memory, or in a GetImage reply): a whole
// 1920 x 1080 screen of 32-bit pixels, a quarter of a 3840 x 2160 one.
constexpr std::size_t kBandBytes = std::size_t(8) << 20;

// Other clients wait while the bands of one picture are read, as they do during one
// request, so that no band shows a later screen than the others.
class ServerHold {
public:
    explicit ServerHold(xcb_connection_t* c) : c_(c) { xcb_grab_server(c_); }
    ~ServerHold() {
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

private:
    xcb_connection_t* c_;
};

bool ServerHasSharedMemory(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present) return false;
    auto version = TakeReply<xcb_shm_query_version_reply_t>(c, xcb_shm_query_version(c), xcb_shm_query_version_reply);
    return version != nullptr;
}

MaskedPixelReader ReaderFor(const ScreenPixelFormat& format) {
    std::optional<MaskedPixelReader> reader = MaskedPixelReader::For(format.layout);
    if (!reader) throw X11Error("The X screen's pixel layout cannot be read");
    return *reader;
}

}  // namespace

X11ScreenGrab::X11ScreenGrab(xcb_connection_t* c, xcb_window_t root, const ScreenPixelFormat& format)
    : connection_(c), root_(root), format_(format), reader_(ReaderFor(format)),
      serverHasSharedMemory_(ServerHasSharedMemory(c)), useSharedMemory_(serverHasSharedMemory_) {}

X11ScreenGrab::~X11ScreenGrab() { ReleaseSegment(); }

void X11ScreenGrab::SetMethod(GrabMethod method) {
    useSharedMemory_ = method == GrabMethod::SharedMemory && serverHasSharedMemory_;
    if (!useSharedMemory_) ReleaseSegment();
}

// A row of a Z-format image: the pixels' bits padded to the server's scan-line unit.
std::size_t X11ScreenGrab::RowBytes(const TRect& area) const {
    const std::size_t pad = format_.scanlinePad;
    const std::size_t bits = std::size_t(area.Width()) * format_.layout.bitsPerPixel;
    return (bits + pad - 1) / pad * pad / 8;
}

X11ScreenGrab::Pixels X11ScreenGrab::AsDevicePixels(const std::uint8_t* data, const TRect& area) {
    const std::size_t rowBytes = RowBytes(area);
    if (format_.layout.IsDeviceLayout()) return {data, rowBytes};
    const std::size_t width = std::size_t(area.Width());
    converted_.resize(width * 4 * std::size_t(area.Height()));
    for (std::size_t row = 0; row < std::size_t(area.Height()); ++row)
        reader_.ToDevice(data + row * rowBytes, converted_.data() + row * width * 4, width);
    return {converted_.data(), width * 4};
}

X11ScreenGrab::Pixels X11ScreenGrab::Grab(const TRect& area) {
    Pixels pixels{};
    if (useSharedMemory_ && GrabShared(area, pixels)) return pixels;
    if (GrabWithGetImage(area, pixels)) return pixels;
    throw X11Error("Cannot read the screen from the X server");
}

TRect X11ScreenGrab::FirstBand(const TRect& area) const {
    const std::size_t rowBytes = std::max<std::size_t>(RowBytes(area), 1);
    const auto rows = std::int32_t(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, std::size_t(area.Height())));
    return {area.left, area.top, area.right, area.top + rows};
}

void X11ScreenGrab::GrabInBands(const TRect& area, const BandSink& band) {
    // An area on the screen: its height fits in 32 bits.
    const auto height = std::int32_t(area.Height());
    const auto bandRows = std::int32_t(FirstBand(area).Height());
    if (bandRows >= height) return band(Grab(area), 0, height);
    const ServerHold hold(connection_);
    for (std::int32_t first = 0; first < height; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, height - first);
        band(Grab({area.left, area.top + first, area.right, area.top + first + rows}), first, rows);
    }
}

void X11ScreenGrab::Prepare(const TRect& screen) {
    if (!useSharedMemory_ || screen.IsEmpty()) return;
    const TRect area = FirstBand(screen);
    if (!EnsureSegment(RowBytes(area) * std::size_t(area.Height()))) {
        SetMethod(GrabMethod::GetImage);
        return;
    }
    // Our side's pages in one call, not one fault per page (the kernel may not know the
    // advice: then the first grab makes them as before).
    madvise(segmentData_, segmentSize_, MADV_POPULATE_WRITE);
    TouchPages(segmentData_, segmentSize_);
    auto cookie = xcb_shm_get_image(connection_, root_, std::int16_t(area.left), std::int16_t(area.top),
                                    std::uint16_t(area.Width()), std::uint16_t(area.Height()), kAllPlanes,
                                    XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
    xcb_discard_reply(connection_, cookie.sequence);
    xcb_flush(connection_);
}

bool X11ScreenGrab::GrabShared(const TRect& area, Pixels& out) {
    const std::size_t bytes = RowBytes(area) * std::size_t(area.Height());
    if (!EnsureSegment(bytes)) {
        // A server that cannot attach our memory (another machine, another IPC namespace)
        // never will: stay with GetImage from now on.
        SetMethod(GrabMethod::GetImage);
        return false;
    }
    auto cookie = xcb_shm_get_image(connection_, root_, std::int16_t(area.left), std::int16_t(area.top),
                                    std::uint16_t(area.Width()), std::uint16_t(area.Height()), kAllPlanes,
                                    XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
    auto reply = TakeReply<xcb_shm_get_image_reply_t>(connection_, cookie, xcb_shm_get_image_reply);
    if (!reply || reply->size < bytes) return false;
    out = AsDevicePixels(segmentData_, area);
    return true;
}

bool X11ScreenGrab::GrabWithGetImage(const TRect& area, Pixels& out) {
    lastImage_.reset();
    auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area.left),
                                std::int16_t(area.top), std::uint16_t(area.Width()), std::uint16_t(area.Height()),
                                kAllPlanes);
    lastImage_ = TakeReply<xcb_get_image_reply_t>(connection_, cookie, xcb_get_image_reply);
    if (!lastImage_ ||
        std::size_t(xcb_get_image_data_length(lastImage_.get())) < RowBytes(area) * std::size_t(area.Height()))
        return false;
    out = AsDevicePixels(xcb_get_image_data(lastImage_.get()), area);
    return true;
}

bool X11ScreenGrab::EnsureSegment(std::size_t bytes) {
    if (segmentData_ && segmentSize_ >= bytes) return true;
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    const bool attached = RequestSucceeded(connection_, xcb_shm_attach_checked(connection_, segment, std::uint32_t(id), 0));
    // Marked for removal at once: the segment goes away with the last detach, even if this
    // process dies without cleaning up.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(data);
        return false;
    }
    segment_ = segment;
    segmentData_ = static_cast<std::uint8_t*>(data);
    segmentSize_ = bytes;
    return true;
}

void X11ScreenGrab::ReleaseSegment() {
    if (!segmentData_) return;
    RequestSucceeded(connection_, xcb_shm_detach_checked(connection_, segment_));
    shmdt(segmentData_);
    segmentData_ = nullptr;
    segmentSize_ = 0;
}
