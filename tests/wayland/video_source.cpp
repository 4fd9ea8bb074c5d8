/*
 * Feeds pictures one at a time into a PipeWire video stream and opens raw sockets to the same
 * session's daemon. The constructor starts a loop thread and offers a single raw format; once a
 * reader agrees to it, the callbacks settle the buffers and record the stream's state. Send parks
 * a picture in shared state and sleeps until a graph cycle on the loop thread has copied it out.
 * The public methods take the loop lock before touching that state, and the callbacks run with the
 * lock held.
 */
#include "video_source.h"

#include <QByteArray>
#include <QtGlobal>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

// Shared between the caller's thread and the loop thread, so it is read and written under the loop
// lock once the loop runs. It lives on the heap because PipeWire keeps its address as the callback
// data.
struct TestVideoSource::Internals {
    QSize size;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    QImage pending;  // the frame being sent (B, G, R, X in memory), until a cycle of the graph takes it
};

namespace {

void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
    static_cast<TestVideoSource::Internals*>(data)->state = state;
}

// Once the format is agreed: shared-memory buffers of one frame each.
void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* d = static_cast<TestVideoSource::Internals*>(data);
    // A null param means the format was cleared, which leaves no buffers to describe.
    if (id != SPA_PARAM_Format || !param) return;
    // Four bytes a pixel with no padding: a 1920x1080 stream has a stride of 7680 and buffers of
    // 8294400 bytes.
    const int stride = d->size.width() * 4;
    uint8_t buffer[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * d->size.height()),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
        // Each frame stamped with the moment it was made, as the compositors do.
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))))};
    pw_stream_update_params(d->stream, params, 2);
}

// A cycle of the graph, which the daemon's driver runs: the frame being sent goes into a free
// buffer. A stream that drives the graph itself would have to queue its buffers outside the
// cycle on PipeWire 0.3 and inside it on 1.x; one that is driven does the same on both.
void OnProcess(void* data) {
    auto* d = static_cast<TestVideoSource::Internals*>(data);
    // Cycles run whether or not a picture is waiting; with none, no buffer is taken.
    if (d->pending.isNull()) return;
    pw_buffer* buffer = pw_stream_dequeue_buffer(d->stream);
    if (!buffer) return;  // no free buffer: the frame waits for the next cycle
    spa_data& plane = buffer->buffer->datas[0];
    const uint32_t stride = uint32_t(d->pending.width()) * 4;
    // If the memory is unmapped or too small, the frame stays pending, so Send does not count it
    // as sent.
    if (plane.data && plane.maxsize >= stride * uint32_t(d->pending.height())) {
        for (int y = 0; y < d->pending.height(); ++y)
            std::memcpy(static_cast<uint8_t*>(plane.data) + y * stride, d->pending.constScanLine(y), stride);
        plane.chunk->offset = 0;
        plane.chunk->stride = int32_t(stride);
        plane.chunk->size = stride * uint32_t(d->pending.height());
        // A null pending picture is the sign to Send that the copy was made.
        d->pending = QImage();
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Nanoseconds: 12 s and 345 ns become 12000000345. The 64-bit cast comes before the
            // multiplication so that it cannot overflow a narrower type.
            header->pts = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
        }
    }
    // A dequeued buffer has to go back whether or not it was filled, or the stream would run out
    // of them.
    pw_stream_queue_buffer(d->stream, buffer);
    // Wakes Send, which checks the pending picture again; false means not waiting for it to
    // acknowledge.
    pw_thread_loop_signal(d->loop, false);
}

// Static because the stream's listener keeps a pointer to this table; events left null are not
// called.
const pw_stream_events kEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnStateChanged;
    events.param_changed = OnParamChanged;
    events.process = OnProcess;
    return events;
}();

}  // namespace

TestVideoSource::TestVideoSource(QSize size) : d_(std::make_unique<Internals>()) {
    pw_init(nullptr, nullptr);
    d_->size = size;
    d_->loop = pw_thread_loop_new("test-source", nullptr);
    d_->context = pw_context_new(pw_thread_loop_get_loop(d_->loop), nullptr, 0);
    pw_thread_loop_start(d_->loop);
    // The loop thread is already running, so the connection and the stream are set up under its
    // lock.
    pw_thread_loop_lock(d_->loop);
    d_->core = pw_context_connect(d_->context, nullptr, 0);
    if (d_->core) {
        d_->stream = pw_stream_new(d_->core, "pictavan-test-source",
                                   pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
        pw_stream_add_listener(d_->stream, &d_->listener, &kEvents, d_.get());
        uint8_t buffer[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_rectangle frameSize = SPA_RECTANGLE(uint32_t(size.width()), uint32_t(size.height()));
        // A rate of 0/1 declares a variable frame rate: pictures come whenever Send is called.
        const spa_fraction rate = SPA_FRACTION(0, 1);
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
            SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&frameSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)))};
        // MAP_BUFFERS gives OnProcess the plane memory it writes to. Without RT_PROCESS the
        // process callback runs on the loop thread under the lock, which is what lets it share the
        // pending picture with Send.
        pw_stream_connect(d_->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
    }
    pw_thread_loop_unlock(d_->loop);
}

TestVideoSource::~TestVideoSource() {
    // Stopping joins the loop thread, so no callback can run during the teardown and no lock is
    // needed. It must be called without the lock. Then each object goes before the one it was made
    // from: stream, core, context, loop.
    pw_thread_loop_stop(d_->loop);
    if (d_->stream) pw_stream_destroy(d_->stream);
    if (d_->core) pw_core_disconnect(d_->core);
    pw_context_destroy(d_->context);
    pw_thread_loop_destroy(d_->loop);
}

std::uint32_t TestVideoSource::NodeId() {
    pw_thread_loop_lock(d_->loop);
    const std::uint32_t id = d_->stream ? pw_stream_get_node_id(d_->stream) : 0;
    pw_thread_loop_unlock(d_->loop);
    // The id is invalid until the daemon has made the node, so 0 can also mean not yet.
    return id == SPA_ID_INVALID ? 0 : id;
}

bool TestVideoSource::Streaming() {
    pw_thread_loop_lock(d_->loop);
    const bool streaming = d_->state == PW_STREAM_STATE_STREAMING;
    pw_thread_loop_unlock(d_->loop);
    return streaming;
}

bool TestVideoSource::Send(const QImage& picture) {
    pw_thread_loop_lock(d_->loop);
    bool sent = false;
    if (d_->stream && d_->state == PW_STREAM_STATE_STREAMING) {
        // Set under the lock, which the wait below releases while it sleeps; otherwise OnProcess
        // could never run.
        d_->pending = picture.convertToFormat(QImage::Format_RGB32);  // B, G, R, X in memory
        // The cycle takes it at once when the reader has handed a buffer back.
        while (!d_->pending.isNull() && pw_thread_loop_timed_wait(d_->loop, 1) == 0) {}
        sent = d_->pending.isNull();
        // A picture that timed out is dropped here, so a later cycle cannot send it after false
        // was returned.
        d_->pending = QImage();
    }
    pw_thread_loop_unlock(d_->loop);
    return sent;
}

// The caller owns the returned descriptor and has to close it.
int ConnectToPipeWire() {
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, to keep room for the closing zero that the zeroed address provides:
    // with a 108-byte sun_path the longest path is 107 bytes.
    if (size_t(path.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
