#include "jpeg_image.h"

#include "core/errors.h"
#include "jpeg_compress.h"
#include "core/stream.h"

#include <new>
#include <stdexcept>

namespace {

bool AppendEncoded(void* context, const std::uint8_t* bytes, std::size_t count) noexcept {
    auto& encoded = *static_cast<std::vector<std::uint8_t>*>(context);
    try {
        encoded.insert(encoded.end(), bytes, bytes + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

[[noreturn]] void RaiseFailure(const JpegResult& result) {
    switch (result.outcome) {
    case JpegOutcome::LibraryOutOfMemory:
        throw std::runtime_error("Out of memory");
    case JpegOutcome::OutputOutOfMemory:
        throw std::runtime_error("Out of memory while expanding memory stream");
    case JpegOutcome::LibraryError:
    case JpegOutcome::Done:
        break;
    }
    throw JPEGError(result.messageCode);
}

// The library reads the rows top first; the bitmap stores them bottom first, so each next
// row lies one stride before the previous one.
JpegPicture PictureOf(const TBitmap& bitmap) {
    JpegPicture picture;
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return picture;
    picture.width = std::uint32_t(bitmap.Width());
    picture.height = std::uint32_t(bitmap.Height());
    picture.topRow = bitmap.ScanLine(0);
    picture.rowStep = -std::ptrdiff_t(bitmap.Stride());
    return picture;
}

}  // namespace

TJPEGImage::TJPEGImage(int screenBitsPerPixel)
    : displayFormat_(screenBitsPerPixel <= 8 ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit) {}

void TJPEGImage::Changed() {
    if (OnChange) OnChange();
}

void TJPEGImage::SetDisplayFormat(TJPEGPixelFormat format) {
    if (format == displayFormat_) return;
    bitmap_.reset();
    displayFormat_ = format;
    Changed();
}

void TJPEGImage::SetDisplaySpeed(TJPEGPerformance speed) {
    if (speed == displaySpeed_) return;
    bitmap_.reset();
    displaySpeed_ = speed;
    Changed();
}

void TJPEGImage::Assign(const TBitmap& bitmap) {
    encoded_.reset();
    bitmap_ = bitmap;
}

void TJPEGImage::Compress() {
    encoded_.reset();
    // A private 24-bit form of the held bitmap; for a 24-bit bitmap this shares the storage.
    TBitmap source = bitmap_ ? *bitmap_ : TBitmap();
    source.SetPixelFormat(TPixelFormat::Bits24);
    const TBitmap& rows = source;  // read-only: reading must not unshare the storage

    std::vector<std::uint8_t> encoded;
    const JpegSettings settings{quality_, progressive_, greyOnly_};
    const JpegResult result = CompressJpeg(PictureOf(rows), settings, AppendEncoded, &encoded);
    if (result.outcome != JpegOutcome::Done) RaiseFailure(result);
    encoded_ = std::move(encoded);
}

void TJPEGImage::SaveToStream(TStream& stream) {
    if (!encoded_) Compress();
    stream.WriteBuffer(encoded_->data(), encoded_->size());
}

void TJPEGImage::SaveToFile(const std::string& path) {
    if (!encoded_) Compress();
    TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
    SaveToStream(file);
}
