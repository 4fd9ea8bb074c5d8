#include "gif_image.h"

#include "gif_exception.h"
#include "imaging/bitmap.h"
#include "core/stream.h"

#include <algorithm>

TGIFImage::TGIFImage() { Clear(); }

void TGIFImage::AssignFrom(const TBitmap* source, const RowProgress* ready) {
    Clear();
    if (!source) return;
    auto frame = std::make_unique<TGIFSubImage>(*this);
    try {
        frame->AssignFrom(*source, ready);
    } catch (...) {
        // The frame had already widened the logical screen; leave nothing of it behind.
        frame.reset();
        Clear();
        throw;
    }
    Add(std::move(frame));
}

void TGIFImage::Clear() {
    images_.Clear();
    header_.ColorMap().Clear();
    header_.SetWidth(0);
    header_.SetHeight(0);
}

void TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) { images_.Add(std::move(frame)); }

void TGIFImage::SetWidth(std::uint16_t width) {
    for (const auto& frame : images_)
        if (width < frame->Descriptor().left + frame->Width())
            throw GIFException(ImageWidthTooSmall);
    header_.SetWidth(width);
}

void TGIFImage::SetHeight(std::uint16_t height) {
    for (const auto& frame : images_)
        if (height < frame->Descriptor().top + frame->Height())
            throw GIFException(ImageHeightTooSmall);
    header_.SetHeight(height);
}

int TGIFImage::Version() const {
    int version = GIFVersionNone;
    for (const auto& frame : images_) {
        version = std::max(version, frame->Version());
        if (version >= GIFVersion89a) break;
    }
    return version;
}

int TGIFImage::BitsPerPixel() const {
    int bits = header_.ColorMap().BitsPerPixel();
    for (const auto& frame : images_) bits = std::max(bits, frame->ColorMap().BitsPerPixel());
    return bits;
}

int TGIFImage::ColorResolution() const { return BitsPerPixel() - 1; }

void TGIFImage::SaveToStream(TStream& stream) const {
    header_.SaveToStream(stream);
    images_.SaveToStream(stream);
    // The trailer only needs to know its image, never changes it.
    TGIFTrailer(const_cast<TGIFImage&>(*this)).SaveToStream(stream);
}

void TGIFImage::SaveToNamedFile(const std::string& path) const {
    TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
    SaveToStream(file);
}

void TGIFImage::Warning(TGIFSeverity severity, const std::string& message) const {
    if (warningListener_) warningListener_(severity, message);
}
