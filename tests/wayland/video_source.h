// A PipeWire video stream of the tests' own that sends the pictures it is handed (BGRx, one
// size), standing in for a compositor's ScreenCast stream, and a plain connection to the
// PipeWire daemon of the session for the reader under test.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

class TestVideoSource {
public:
    // Starts the stream on the session's PipeWire daemon; frames are `size` large.
    explicit TestVideoSource(QSize size);
    ~TestVideoSource();

    // The stream's node, once PipeWire has made it; 0 when it failed.
    std::uint32_t NodeId();
    // Sends `picture` (of the stream's size) as the next frame; false when the stream had no
    // free buffer for it within a second or is not running (no reader yet).
    bool Send(const QImage& picture);
    // True once a reader is linked and the stream runs.
    bool Streaming();

    struct Internals;

private:
    std::unique_ptr<Internals> d_;
};

// A new connection to $XDG_RUNTIME_DIR/pipewire-0, as the portal's OpenPipeWireRemote hands
// out; -1 on failure.
int ConnectToPipeWire();
