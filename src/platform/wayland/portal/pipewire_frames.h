// The newest frame of one PipeWire video stream (the node of a ScreenCast session), for one
// picture per shot. A stream sends a frame only when the screen changes; each new frame hands
// the one held before back to the producer, without a copy or a conversion, so an idle
// program costs nothing between shots. A shot reads the held frame in place (Lease) or copies
// it (Take).
#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <optional>
#include <ctime>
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

    // The held frame, read in place: the stream's thread waits while a lease lives, so the
    // producer neither gets the frame back nor hands a newer one. The pixels lie in memory as
    // `View` shows them (B, G, R, X for RGB32).
    class Lease {
    public:
        explicit Lease(PipeWireFrames& frames);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        QImage View() const { return view_; }

    private:
        PipeWireFrames& frames_;
        QImage view_;
        friend class PipeWireFrames;
    };

    // The newest frame; waits at most `bound` for one later than the `newerThan`-th
    // (FramesSeen) and then takes the newest there is. With `settle`, frames still coming
    // then are waited for (within `bound`) until none came for that long. With `madeAfter`
    // (CLOCK_MONOTONIC), where the producer stamps its frames with the moment the compositor
    // drew them, the wait is for a frame drawn after that moment instead, with no settling,
    // and a frame stamped earlier is not taken. Null when there is none or the stream broke.
    std::unique_ptr<Lease> Hold(std::chrono::milliseconds bound, std::uint64_t newerThan = 0,
                                std::chrono::milliseconds settle = {},
                                std::optional<std::chrono::nanoseconds> madeAfter = std::nullopt);

    // The newest frame, as RGB32, copied; when none came yet, waits for the first one at most
    // `bound`. Null when no frame came in time or the stream broke.
    QImage Take(std::chrono::milliseconds bound);

    // Paused, the stream asks the producer for no frames (the compositor then copies none); the
    // frame held stays readable but is not the screen of now. Active again, the frames seen so
    // far and the moment (CLOCK_MONOTONIC) come back, for a Hold of a frame made since.
    struct Resumed {
        std::uint64_t framesSeen;
        std::chrono::nanoseconds at;
    };
    void Pause();
    Resumed Resume();
    bool Paused() const;

    // Frames received since the connection.
    std::uint64_t FramesSeen() const;
    // The stream has ended (its producer went away or failed): no frame comes any more.
    bool Broken() const;

    struct Internals;

private:
    PipeWireFrames();
    void WaitUntilQuiet(std::chrono::milliseconds settle, const timespec& deadline);
    std::unique_ptr<Internals> d_;
};
