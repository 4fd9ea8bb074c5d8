#include "gif_sub_image.h"

#include "gif_exception.h"
#include "gif_image.h"
#include "core/stream.h"
#include "lzw_encoder.h"

#include <string>

namespace {

constexpr const char* ExceedsScreen = "Image exceeds Logical Screen size";
constexpr std::int32_t LargestSide = 0xFFFF;  // GIF sizes are 16-bit

void PutLE16(std::uint8_t* at, std::uint16_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

}  // namespace

void TGIFSubImage::Clear() {
    extensions_.Clear();
    colorMap_.Clear();
    indices_ = {};
    ready_ = nullptr;
    SetHeight(0);
    SetWidth(0);
    transparent_ = false;
    sourceCopy_.reset();
}

void TGIFSubImage::SetWidth(std::uint16_t width) {
    descriptor_.width = width;
    WidenLogicalScreen();
}

void TGIFSubImage::SetHeight(std::uint16_t height) {
    descriptor_.height = height;
    WidenLogicalScreen();
}

void TGIFSubImage::WidenLogicalScreen() {
    TGIFHeader& header = Image().Header();
    WidenSide(header.Width(), descriptor_.left + descriptor_.width, &TGIFHeader::SetWidth, ImageWidthTooSmall);
    WidenSide(header.Height(), descriptor_.top + descriptor_.height, &TGIFHeader::SetHeight, ImageHeightTooSmall);
}

void TGIFSubImage::WidenSide(std::uint16_t current, int needed, void (TGIFHeader::*set)(std::uint16_t),
                             const char* tooSmall) {
    if (current >= needed) return;
    (Image().Header().*set)(std::uint16_t(needed));
    // A screen that had no size yet is simply being given one.
    if (current != 0) {
        Warning(TGIFSeverity::Warning, tooSmall);
        Warning(TGIFSeverity::Warning, ExceedsScreen);
    }
}

void TGIFSubImage::AssignFrom(const TBitmap& bitmap, const RowProgress* ready) {
    Clear();
    if (bitmap.Empty()) return;
    // Only indexed pictures come here: the shot is reduced to the halftone palette while the
    // screen is copied, and the file must carry exactly that table and those indices.
    if (bitmap.PixelFormat() != TPixelFormat::Bits8)
        throw GIFException("Cannot assign a TBitmap to a TGIFImage: only 8-bit indexed bitmaps can be saved as GIF");
    if (bitmap.Width() > LargestSide || bitmap.Height() > LargestSide)
        throw GIFException("Bitmap of " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                           " pixels is too large for a GIF image");
    SetWidth(std::uint16_t(bitmap.Width()));
    SetHeight(std::uint16_t(bitmap.Height()));
    ImportColorTable(*bitmap.ColorTable());
    sourceCopy_ = bitmap;  // shares the pixels until either side changes
    ready_ = ready;
}

void TGIFSubImage::ImportColorTable(const ColorTable256& table) {
    for (const RGBQuad& quad : table) colorMap_.Add({quad.red, quad.green, quad.blue});
}

TIndexRows TGIFSubImage::Rows() const {
    if (!sourceCopy_) return TIndexRows::Packed(indices_.data(), Width());
    // Read through the const copy, which never takes the pixels for itself.
    const TBitmap& copy = *sourceCopy_;
    return {copy.ScanLine(0), -std::ptrdiff_t(copy.Stride()), ready_};
}

int TGIFSubImage::Version() const {
    if (colorMap_.Sorted() || !extensions_.Empty()) return GIFVersion89a;
    return GIFVersion87a;
}

std::uint8_t TGIFSubImage::PackedFields() const {
    // Without a table of its own the frame uses the global one; interlacing and the
    // reserved bits are never set by this program, so the field is then 0.
    if (colorMap_.Count() == 0) return 0;
    unsigned packed = 0x80 | (unsigned(colorMap_.BitsPerPixel() - 1) & 7);
    if (colorMap_.Sorted()) packed |= 0x20;
    return std::uint8_t(packed);
}

void TGIFSubImage::SaveToStream(TStream& stream) const {
    extensions_.SaveToStream(stream);
    if (Empty()) return;

    std::uint8_t bytes[10] = {descriptor_.separator};
    PutLE16(bytes + 1, descriptor_.left);
    PutLE16(bytes + 3, descriptor_.top);
    PutLE16(bytes + 5, descriptor_.width);
    PutLE16(bytes + 7, descriptor_.height);
    bytes[9] = PackedFields();
    stream.WriteBuffer(bytes, sizeof bytes);
    colorMap_.SaveToStream(stream);

    int bitsPerPixel = colorMap_.BitsPerPixel();
    int colorCount = colorMap_.Count();
    if (colorCount == 0) {
        bitsPerPixel = Image().BitsPerPixel();
        colorCount = 1 << bitsPerPixel;
    }
    // Only LZW coding is offered (FrameCoding has no other value).
    TLZWEncoder encoder;
    if (sourceCopy_)
        encoder.Encode(stream, bitsPerPixel, Width(), Height(), Rows(), colorCount);
    else
        encoder.Encode(stream, bitsPerPixel, Width(), Height(), indices_, colorCount);
}
