// The newest frame of one PipeWire video stream (the node of a ScreenCast session), for one
// picture per shot. A stream sends a frame only when the screen changes; each new frame hands
// the one held before back to the producer, without a copy or a conversion, so an idle
// program costs nothing between shots. A shot converts the held frame.
#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

struct pw_buffer;

class PipeWireFrames {
public:
    // Connects to the node `nodeId` on the PipeWire remote `fd` (taken over: closed with this
    // object, or at once on failure). Null, with `failure` set, when the stream cannot start.
    static std::unique_ptr<PipeWireFrames> Connect(int fd, std::uint32_t nodeId, QString* failure);
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames&) = delete;
    PipeWireFrames& operator=(const PipeWireFrames&) = delete;

    // The newest frame, as RGB32; when none came yet, waits for the first one at most `bound`.
    // Null when no frame came in time or the stream broke.
    QImage Take(std::chrono::milliseconds bound);

    // Frames received since the connection (for tests and benchmarks).
    std::uint64_t FramesSeen() const;

    struct Internals;

private:
    PipeWireFrames();
    std::unique_ptr<Internals> d_;
};
