#include "gif_header.h"

#include "gif_exception.h"
#include "gif_image.h"
#include "core/stream.h"

std::uint8_t TGIFHeader::PackedFields() const {
    const bool hasGlobalTable = colorMap_.Count() > 0;
    // With no colour table at all the resolution is -1 and the size field 0 - 1; both keep
    // their low three bits, as decoders of such files have always seen them.
    const unsigned resolution = unsigned(Image().ColorResolution()) & 7;
    const unsigned sizeField = unsigned(Image().BitsPerPixel() - 1) & 7;
    unsigned packed = resolution << 4 | sizeField;
    if (hasGlobalTable) packed |= 0x80;
    if (hasGlobalTable && colorMap_.Sorted()) packed |= 0x08;
    return std::uint8_t(packed);
}

void TGIFHeader::SaveToStream(TStream& stream) const {
    const int version = Image().Version();
    if (version == GIFVersionNone) throw GIFException("Unsupported GIF version");
    const std::uint8_t packedFields = PackedFields();

    const char* signature = version >= GIFVersion89a ? "GIF89a" : "GIF87a";
    stream.WriteBuffer(signature, 6);

    const TLogicalScreenDescriptor& d = descriptor_;
    const std::uint8_t bytes[7] = {std::uint8_t(d.screenWidth),  std::uint8_t(d.screenWidth >> 8),
                                   std::uint8_t(d.screenHeight), std::uint8_t(d.screenHeight >> 8),
                                   packedFields,                 d.backgroundColorIndex,
                                   d.aspectRatio};
    stream.WriteBuffer(bytes, sizeof bytes);
    if (packedFields & 0x80) colorMap_.SaveToStream(stream);
}
