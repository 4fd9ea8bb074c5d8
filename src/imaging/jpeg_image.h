// The JPEG writer: holds a copy of a bitmap and the settings, compresses it with libjpeg
// into a JFIF file in memory and writes that file out in one write, or compresses it
// straight into a stream.
#pragma once

#include "bitmap.h"
#include "jpeg_compress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TStream;

// Pixel format of a decoded picture.
enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
// Decoder trade-off between quality and speed.
enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

// Whether a shot of `bitmap` gives its rows back while they are compressed: from 16 MB (a
// screen above 2560 x 1440 or so), as the library's copy of the picture grows, the two would
// otherwise be held at once. Smaller shots keep theirs, so the next shot writes into warm
// pages.
bool RowsGoBackWhileCompressed(const TBitmap& bitmap);

class TJPEGImage {
public:
    // The display format starts as 8-bit on screens of 8 bits per pixel or fewer.
    explicit TJPEGImage(int screenBitsPerPixel = 24);

    std::uint8_t Quality() const { return quality_; }
    void SetQuality(std::uint8_t quality) { quality_ = quality; }
    bool Progressive() const { return progressive_; }
    void SetProgressive(bool progressive) { progressive_ = progressive; }
    bool GreyOnly() const { return greyOnly_; }
    void SetGreyOnly(bool greyOnly) { greyOnly_ = greyOnly; }

    // The two display settings serve only decoding, but a change drops the held bitmap
    // (a decoded picture would no longer match them): set them before Assign.
    TJPEGPixelFormat DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(TJPEGPixelFormat format);
    TJPEGPerformance DisplaySpeed() const { return displaySpeed_; }
    void SetDisplaySpeed(TJPEGPerformance speed);

    // Runs after a display setting has changed.
    std::function<void()> OnChange;

    // Takes a copy of `bitmap` (sharing its storage until either side changes) in place of
    // the held bitmap and drops the encoded data.
    void Assign(const TBitmap& bitmap);
    // The held bitmap, or nullptr when there is none.
    const TBitmap* Bitmap() const { return bitmap_ ? &*bitmap_ : nullptr; }

    // Encodes the held bitmap with the current settings. Raises JPEGError for a library
    // error and "Out of memory" / "Out of memory while expanding memory stream" when memory
    // runs out; the encoded data is then none. No bitmap, or one of width or height 0,
    // gives empty encoded data.
    void Compress();
    // The complete JPEG file, or nullptr before Compress.
    const std::vector<std::uint8_t>* EncodedData() const { return encoded_ ? &*encoded_ : nullptr; }

    // Compresses the held bitmap as Compress does, straight into `stream` in pieces of a few
    // hundred kilobytes, with no copy of the whole file in memory; no encoded data is kept.
    // With `giveBackRows`, the held bitmap's rows go back to the system as the library takes
    // them (TBitmap::GiveBackTopRows): the picture, in every copy sharing its storage, is
    // then read no more. Raises as Compress does, and as the stream does for a failed write.
    void CompressToStream(TStream& stream, bool giveBackRows = false);

    // Compresses first if needed, then writes the whole file in one write; a short write
    // raises StreamWriteError.
    void SaveToStream(TStream& stream);
    // Compresses first if needed, so a failed compression creates no file; then creates or
    // empties the file and writes into it.
    void SaveToFile(const std::string& path);

private:
    void Changed();
    // Runs the library on a 24-bit form of the held bitmap with the current settings, handing
    // the encoded bytes to `append`; with `giveBackRows` as CompressToStream says.
    JpegResult Encode(JpegAppend append, void* context, bool giveBackRows) const;

    std::uint8_t quality_ = 90;
    bool progressive_ = false;
    bool greyOnly_ = false;
    TJPEGPixelFormat displayFormat_;
    TJPEGPerformance displaySpeed_ = TJPEGPerformance::jpBestQuality;
    std::optional<TBitmap> bitmap_;
    std::optional<std::vector<std::uint8_t>> encoded_;
};
