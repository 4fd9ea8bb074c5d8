// Reads pixels of the root window: through a shared-memory segment (MIT-SHM) when the
// server offers it and can attach our segment, else through a plain GetImage whose reply
// carries the pixels over the socket (ten to a hundred times slower for a whole screen).
// Pixels in another layout than B, G, R, X (16-bit or 30-bit screens) are converted into it.
// A large screen is read a band of rows at a time, through a segment of a few megabytes, so
// that the program does not hold a screen's worth of shared memory beside the shot.
#pragma once

#include "core/geometry.h"
#include "imaging/masked_pixels.h"
#include "xcb_connection.h"

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// How the server hands out the root's pixels: their layout, and the multiple of bits that
// each row is padded to.
struct ScreenPixelFormat {
    MaskedPixelLayout layout;
    std::uint8_t scanlinePad = 32;
};

enum class GrabMethod { SharedMemory, GetImage };

class X11ScreenGrab {
public:
    // `format` must be one that MaskedPixelReader reads.
    X11ScreenGrab(xcb_connection_t* c, xcb_window_t root, const ScreenPixelFormat& format);
    ~X11ScreenGrab();
    X11ScreenGrab(const X11ScreenGrab&) = delete;
    X11ScreenGrab& operator=(const X11ScreenGrab&) = delete;

    // The pixels of `area` (root coordinates, wholly on the root window) as B, G, R, X, rows
    // top first. Valid until the next call. Throws X11Error when the server refuses both ways.
    struct Pixels {
        const std::uint8_t* data;
        std::size_t stride;
    };
    Pixels Grab(const TRect& area);

    // The pixels of `area` as Grab gives them, handed to `band` a band of rows at a time, top
    // band first: rows firstRow.. of the area, valid while that call runs. All bands show
    // one moment of the screen: the server serves no other client until the last is read.
    using BandSink = std::function<void(const Pixels& rows, std::int32_t firstRow, std::int32_t rowCount)>;
    void GrabInBands(const TRect& area, const BandSink& band);
    // Whether GrabInBands reads `area` in one band.
    bool FitsOneBand(const TRect& area) const { return FirstBand(area).Height() >= area.Height(); }

    // Readies shared memory for banded grabs of up to `area` (root coordinates) and asks the
    // server to fill it once without waiting for the answer: a fresh segment's pages are made
    // on first touch, on both sides, and a first shot would pay for that. Does nothing when
    // grabs go through GetImage.
    void Prepare(const TRect& area);

    // The way the next grab goes.
    GrabMethod Method() const { return useSharedMemory_ ? GrabMethod::SharedMemory : GrabMethod::GetImage; }
    // Turns shared memory off for good (GetImage), or on again if the server offers it.
    void SetMethod(GrabMethod method);

private:
    std::size_t RowBytes(const TRect& area) const;
    // The part of `area` that one band, and the shared memory, holds: its top rows.
    TRect FirstBand(const TRect& area) const;
    Pixels AsDevicePixels(const std::uint8_t* data, const TRect& area);
    bool GrabShared(const TRect& area, Pixels& out);
    bool GrabWithGetImage(const TRect& area, Pixels& out);
    bool EnsureSegment(std::size_t bytes);
    void ReleaseSegment();

    xcb_connection_t* connection_;
    xcb_window_t root_;
    ScreenPixelFormat format_;
    MaskedPixelReader reader_;
    std::vector<std::uint8_t> converted_;  // the last grab as B, G, R, X when the screen differs
    bool serverHasSharedMemory_ = false;
    bool useSharedMemory_ = false;

    // The attached segment, kept between grabs and grown when a larger area is asked for.
    xcb_shm_seg_t segment_ = 0;
    std::uint8_t* segmentData_ = nullptr;
    std::size_t segmentSize_ = 0;

    XcbReply<xcb_get_image_reply_t> lastImage_;  // owns the pixels of the last GetImage
};
