// A benchmark's own X connection on the rig: it shows the realistic screen picture on the
// root window, so that every grab reads the same desktop, and grabs that screen bare through
// MIT-SHM for the floor (the pixels cannot come any faster).
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "screen_picture.h"

#include <cstddef>

// The picture the rig shows: the desktop one, or the busy one when PICTAVAN_BENCH_SCREEN is
// "busy".
ScreenKind RigScreenKind();

class RigDisplay {
public:
    // Connects to $DISPLAY.
    RigDisplay();
    ~RigDisplay();
    RigDisplay(const RigDisplay&) = delete;
    RigDisplay& operator=(const RigDisplay&) = delete;

    bool Connected() const { return screen_ != nullptr; }
    // Whether the screen is at least this large.
    bool Holds(int width, int height) const;
    // The realistic picture (RigScreenKind) of this size at the screen's top-left corner, on the server when
    // this returns (put once per size).
    void Show(int width, int height);
    // Waits until the server has handled every request sent so far.
    void Sync();

    xcb_connection_t* c() const { return c_; }
    xcb_window_t Root() const { return screen_->root; }

private:
    xcb_connection_t* c_;
    const xcb_screen_t* screen_ = nullptr;
    int shownWidth_ = 0, shownHeight_ = 0;
};

// A shared-memory segment attached to the server, for the floor's grabs.
class ShmFrame {
public:
    ShmFrame(xcb_connection_t* c, std::size_t bytes);
    ~ShmFrame();
    ShmFrame(const ShmFrame&) = delete;
    ShmFrame& operator=(const ShmFrame&) = delete;

    // The top-left width x height of `root` into the segment, as the server's Z pixmap.
    void Grab(xcb_window_t root, int width, int height);
    const void* Data() const { return data_; }
    std::size_t Bytes() const { return bytes_; }

private:
    xcb_connection_t* c_;
    std::size_t bytes_;
    void* data_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
};

class X11Desktop;

// The one raw display of a benchmark program (the picture and the floor's grabs), and the
// program's way in through the X11 layer, both made at first use.
RigDisplay& Raw();
X11Desktop& Desktop();
