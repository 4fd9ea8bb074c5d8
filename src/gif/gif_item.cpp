#include "gif_item.h"

#include "gif_image.h"
#include "core/stream.h"

void TGIFItem::Warning(TGIFSeverity severity, const char* message) const { image_.Warning(severity, message); }

void TGIFTrailer::SaveToStream(TStream& stream) const {
    const std::uint8_t trailer = 0x3B;
    stream.WriteBuffer(&trailer, 1);
}
