#include "pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>

#include <time.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <tuple>

struct PipeWireFrames::Internals {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    spa_video_info_raw format{};
    bool formatKnown = false;
    bool broken = false;
    bool paused = false;  // by us: the stream's own pause then means no lost producer
    pw_buffer* held = nullptr;  // the newest frame, kept from the producer until the next one
    std::uint64_t framesSeen = 0;
    // When the compositor drew the held frame (CLOCK_MONOTONIC, ns), where the producer says.
    std::optional<std::int64_t> heldDrawnAt;
};

namespace {

void InitPipeWireOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// The layouts a screen stream comes in that map straight onto a QImage.
QImage::Format ImageFormatOf(spa_video_format format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA: return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx: return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA: return QImage::Format_RGBA8888;
    default: return QImage::Format_Invalid;
    }
}

// What we can read: plain memory in one of the formats above, any size and rate.
const spa_pod* FormatOffer(spa_pod_builder& builder) {
    const spa_rectangle minSize = SPA_RECTANGLE(1, 1), defaultSize = SPA_RECTANGLE(1920, 1080),
                        maxSize = SPA_RECTANGLE(16384, 16384);
    const spa_fraction minRate = SPA_FRACTION(0, 1), defaultRate = SPA_FRACTION(30, 1),
                       maxRate = SPA_FRACTION(1000, 1);
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
}

// Each buffer's header, whose time stamp says when the compositor drew the frame (the wlroots
// portal stamps it with the screen copy's own time).
const spa_pod* HeaderRequest(spa_pod_builder& builder) {
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))));
}

std::optional<std::int64_t> DrawnAt(const pw_buffer* buffer) {
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (!header || header->pts <= 0) return std::nullopt;
    return header->pts;
}

// Buffers the producer fills in memory we can map; no DMA-BUF, which would need a GPU.
const spa_pod* BufferRequest(spa_pod_builder& builder) {
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
}

void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* d = static_cast<PipeWireFrames::Internals*>(data);
    if (id != SPA_PARAM_Format || !param) return;
    spa_video_info_raw format{};
    if (spa_format_video_raw_parse(param, &format) < 0 || ImageFormatOf(format.format) == QImage::Format_Invalid) {
        d->broken = true;
        pw_thread_loop_signal(d->loop, false);
        return;
    }
    d->format = format;
    d->formatKnown = true;
    uint8_t buffer[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = {BufferRequest(builder), HeaderRequest(builder)};
    pw_stream_update_params(d->stream, params, 2);
}

void OnStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char*) {
    auto* d = static_cast<PipeWireFrames::Internals*>(data);
    // A stream that stops streaming has lost its producer (the portal went away): a screen
    // cast never pauses on its own, only when we pause it.
    const bool stopped = old == PW_STREAM_STATE_STREAMING && state == PW_STREAM_STATE_PAUSED && !d->paused;
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED || stopped) {
        d->broken = true;
        pw_thread_loop_signal(d->loop, false);
    }
}

bool HasPicture(const pw_buffer* buffer) {
    const spa_buffer* spa = buffer->buffer;
    if (spa->n_datas < 1 || !spa->datas[0].data || !spa->datas[0].chunk) return false;
    const spa_chunk* chunk = spa->datas[0].chunk;
    return chunk->size > 0 && !(chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
}

// Keeps the newest buffer with a picture and hands every other one straight back.
void OnProcess(void* data) {
    auto* d = static_cast<PipeWireFrames::Internals*>(data);
    while (pw_buffer* next = pw_stream_dequeue_buffer(d->stream)) {
        if (!HasPicture(next)) {
            pw_stream_queue_buffer(d->stream, next);
            continue;
        }
        if (d->held) pw_stream_queue_buffer(d->stream, d->held);
        d->held = next;
        d->heldDrawnAt = DrawnAt(next);

        ++d->framesSeen;
    }
    pw_thread_loop_signal(d->loop, false);
}

// The producer takes its buffers back (it went away, or the format changed): a frame held
// in one is gone with it.
void OnRemoveBuffer(void* data, pw_buffer* buffer) {
    auto* d = static_cast<PipeWireFrames::Internals*>(data);
    if (d->held == buffer) d->held = nullptr;
}

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnStateChanged;
    events.param_changed = OnParamChanged;
    events.process = OnProcess;
    events.remove_buffer = OnRemoveBuffer;
    return events;
}();

// The held frame in place; null when its buffer does not hold a whole picture. Runs with the
// loop locked.
QImage ViewOfHeld(const PipeWireFrames::Internals& d) {
    const spa_data& plane = d.held->buffer->datas[0];
    const int width = int(d.format.size.width), height = int(d.format.size.height);
    const QImage::Format format = ImageFormatOf(d.format.format);
    const qsizetype stride = plane.chunk->stride > 0 ? plane.chunk->stride : qsizetype(width) * 4;
    const qsizetype offset = plane.chunk->offset % plane.maxsize;
    if (stride < qsizetype(width) * 4 || offset + stride * height > qsizetype(plane.maxsize)) return {};
    return QImage(static_cast<const uchar*>(plane.data) + offset, width, height, stride, format);
}

}  // namespace

PipeWireFrames::PipeWireFrames() : d_(std::make_unique<Internals>()) {}

std::unique_ptr<PipeWireFrames> PipeWireFrames::Connect(int fd, std::uint32_t nodeId, QString* failure) {
    InitPipeWireOnce();
    std::unique_ptr<PipeWireFrames> frames(new PipeWireFrames());
    Internals& d = *frames->d_;
    auto fail = [&](const char* why) {
        if (failure) *failure = QString::fromLatin1(why);
        return nullptr;
    };
    d.loop = pw_thread_loop_new("pictavan-cast", nullptr);
    if (!d.loop) {
        ::close(fd);
        return fail("no PipeWire loop");
    }
    d.context = pw_context_new(pw_thread_loop_get_loop(d.loop), nullptr, 0);
    if (!d.context || pw_thread_loop_start(d.loop) < 0) {
        ::close(fd);
        return fail("no PipeWire context");
    }
    pw_thread_loop_lock(d.loop);
    d.core = pw_context_connect_fd(d.context, fd, nullptr, 0);  // takes the descriptor, also on failure
    if (!d.core) {
        pw_thread_loop_unlock(d.loop);
        return fail("could not connect to the PipeWire remote");
    }
    d.stream = pw_stream_new(d.core, "pictavan",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!d.stream) {
        pw_thread_loop_unlock(d.loop);
        return fail("no PipeWire stream");
    }
    pw_stream_add_listener(d.stream, &d.streamListener, &kStreamEvents, &d);
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = {FormatOffer(builder)};
    const int connected = pw_stream_connect(
        d.stream, PW_DIRECTION_INPUT, nodeId,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(d.loop);
    if (connected < 0) return fail("could not connect the PipeWire stream");
    return frames;
}

PipeWireFrames::~PipeWireFrames() {
    if (d_->loop) pw_thread_loop_stop(d_->loop);
    if (d_->stream) {
        if (d_->held) pw_stream_queue_buffer(d_->stream, d_->held);
        pw_stream_destroy(d_->stream);
    }
    if (d_->core) pw_core_disconnect(d_->core);
    if (d_->context) pw_context_destroy(d_->context);
    if (d_->loop) pw_thread_loop_destroy(d_->loop);
}

PipeWireFrames::Lease::Lease(PipeWireFrames& frames) : frames_(frames) { pw_thread_loop_lock(frames_.d_->loop); }

PipeWireFrames::Lease::~Lease() { pw_thread_loop_unlock(frames_.d_->loop); }

// A frame the producer was already making when the screen changed may come after the change
// was counted; the frame that shows the change follows it closely. So once a later frame is
// there, frames that keep coming are waited for until none has come for `settle`.
void PipeWireFrames::WaitUntilQuiet(std::chrono::milliseconds settle, const timespec& deadline) {
    for (std::uint64_t seen = d_->framesSeen;; seen = d_->framesSeen) {
        timespec quiet{};
        pw_thread_loop_get_time(d_->loop, &quiet, std::chrono::nanoseconds(settle).count());
        if (std::tie(deadline.tv_sec, deadline.tv_nsec) < std::tie(quiet.tv_sec, quiet.tv_nsec)) quiet = deadline;
        while (d_->framesSeen == seen && !d_->broken) {
            if (pw_thread_loop_timed_wait_full(d_->loop, &quiet) != 0) return;  // quiet long enough
        }
        if (d_->broken) return;
    }
}

std::unique_ptr<PipeWireFrames::Lease> PipeWireFrames::Hold(std::chrono::milliseconds bound, std::uint64_t newerThan,
                                                            std::chrono::milliseconds settle,
                                                            std::optional<std::chrono::nanoseconds> madeAfter) {
    auto lease = std::make_unique<Lease>(*this);
    timespec deadline{};
    pw_thread_loop_get_time(d_->loop, &deadline, std::chrono::nanoseconds(bound).count());
    // A stamped frame tells by itself whether it shows the screen as it is since `madeAfter`.
    const auto drawnTooEarly = [&] {
        return madeAfter && d_->heldDrawnAt && *d_->heldDrawnAt <= madeAfter->count();
    };
    while ((!d_->held || d_->framesSeen <= newerThan || drawnTooEarly()) && !d_->broken) {
        if (pw_thread_loop_timed_wait_full(d_->loop, &deadline) != 0) break;  // time is up
    }
    const bool stamped = madeAfter && d_->heldDrawnAt;
    if (settle.count() > 0 && d_->framesSeen > newerThan && !stamped) WaitUntilQuiet(settle, deadline);
    // Known to show the screen as it was before: no frame at all is better.
    if (drawnTooEarly()) return nullptr;
    if (!d_->held || !d_->formatKnown || d_->broken) return nullptr;
    lease->view_ = ViewOfHeld(*d_);
    if (lease->view_.isNull()) return nullptr;
    return lease;
}

QImage PipeWireFrames::Take(std::chrono::milliseconds bound) {
    const std::unique_ptr<Lease> lease = Hold(bound);
    if (!lease) return {};
    // A conversion to the same format would share the stream's memory; the copy must not.
    const QImage view = lease->View();
    return view.format() == QImage::Format_RGB32 ? view.copy() : view.convertToFormat(QImage::Format_RGB32);
}

void PipeWireFrames::Pause() {
    pw_thread_loop_lock(d_->loop);
    d_->paused = true;
    pw_stream_set_active(d_->stream, false);
    pw_thread_loop_unlock(d_->loop);
}

PipeWireFrames::Resumed PipeWireFrames::Resume() {
    pw_thread_loop_lock(d_->loop);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const Resumed resumed{d_->framesSeen, std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)};
    pw_stream_set_active(d_->stream, true);
    d_->paused = false;
    pw_thread_loop_unlock(d_->loop);
    return resumed;
}

namespace {

// One field of the stream's state, read under the loop's lock (the stream's thread writes it).
template <typename T>
T ReadLocked(PipeWireFrames::Internals& d, T PipeWireFrames::Internals::*field) {
    pw_thread_loop_lock(d.loop);
    const T value = d.*field;
    pw_thread_loop_unlock(d.loop);
    return value;
}

}  // namespace

bool PipeWireFrames::Paused() const { return ReadLocked(*d_, &Internals::paused); }

std::uint64_t PipeWireFrames::FramesSeen() const { return ReadLocked(*d_, &Internals::framesSeen); }

bool PipeWireFrames::Broken() const { return ReadLocked(*d_, &Internals::broken); }
