// The GIF signature and Logical Screen Descriptor, with the global colour table.
// The descriptor's packed fields are not kept: they follow from the colour tables.
#pragma once

#include "gif_color_map.h"
#include "gif_item.h"

#include <cstdint>

struct TLogicalScreenDescriptor {
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    std::uint8_t backgroundColorIndex = 0;
    std::uint8_t aspectRatio = 0;
};

class TGIFHeader : public TGIFItem {
public:
    using TGIFItem::TGIFItem;

    std::uint16_t Width() const { return descriptor_.screenWidth; }
    std::uint16_t Height() const { return descriptor_.screenHeight; }
    // The logical screen as such, without the checks against the frames that the image's
    // own setters make.
    void SetWidth(std::uint16_t width) { descriptor_.screenWidth = width; }
    void SetHeight(std::uint16_t height) { descriptor_.screenHeight = height; }
    const TLogicalScreenDescriptor& Descriptor() const { return descriptor_; }

    TGIFGlobalColorMap& ColorMap() { return colorMap_; }
    const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }

    // "GIF87a" or "GIF89a", the descriptor and the global colour table. An image without
    // frames raises GIFException "Unsupported GIF version" before anything is written.
    void SaveToStream(TStream& stream) const override;

private:
    // Worked out from the colour tables on every save, so a save changes nothing.
    std::uint8_t PackedFields() const;

    TLogicalScreenDescriptor descriptor_;
    TGIFGlobalColorMap colorMap_;
};
