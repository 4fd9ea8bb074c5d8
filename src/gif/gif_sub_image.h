// One frame of a GIF image: its Image Descriptor, its own colour table, the extensions
// written before it and one colour index per pixel.
#pragma once

#include "gif_color_map.h"
#include "gif_item.h"
#include "imaging/bitmap.h"
#include "lzw_encoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TImageDescriptor {
    std::uint8_t separator = 0x2C;
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

class TGIFHeader;

class TGIFSubImage : public TGIFItem {
public:
    using TGIFItem::TGIFItem;

    // Empties extensions and colour table, drops the indices and the source copy, 0 x 0.
    void Clear();

    const TImageDescriptor& Descriptor() const { return descriptor_; }
    std::uint16_t Width() const { return descriptor_.width; }
    std::uint16_t Height() const { return descriptor_.height; }
    // Store the size, then widen the image's logical screen where the frame now reaches
    // past it (it never shrinks here).
    void SetWidth(std::uint16_t width);
    void SetHeight(std::uint16_t height);

    // No indices, or no pixels: such a frame writes no image at all.
    bool Empty() const { return (indices_.empty() && !sourceCopy_) || Width() == 0 || Height() == 0; }

    TGIFLocalColorMap& ColorMap() { return colorMap_; }
    const TGIFLocalColorMap& ColorMap() const { return colorMap_; }
    TGIFExtensionList& Extensions() { return extensions_; }
    const TGIFExtensionList& Extensions() const { return extensions_; }

    // One index per pixel, rows top first, each left to right. An imported frame reads the
    // rows of its source copy, so a shot's indices are not copied once more.
    TIndexRows Rows() const;
    // For frames built by hand: Width() * Height() indices, rows top first, no gaps.
    void SetData(std::vector<std::uint8_t> indices) { indices_ = std::move(indices); }

    // The bitmap the frame was imported from, kept for display; the encoder never reads it.
    const TBitmap* SourceCopy() const { return sourceCopy_ ? &*sourceCopy_ : nullptr; }
    bool Transparent() const { return transparent_; }

    // Imports an 8-bit indexed bitmap unchanged: its colour table entry for entry (duplicates
    // and all) and its indices. An empty bitmap leaves the frame empty. Any other pixel
    // format, or a side longer than a GIF can describe, raises GIFException.
    // The bitmap's rows may still be being made (the screen converted while the file is
    // written): `ready` then tells how many are finished, and must outlive every save of
    // this frame.
    void AssignFrom(const TBitmap& bitmap, const RowProgress* ready = nullptr);

    // GIF 89a when the colour table is marked sorted or an extension is attached.
    int Version() const override;
    // Extensions, then (unless empty) descriptor, colour table and LZW data.
    void SaveToStream(TStream& stream) const override;

private:
    std::uint8_t PackedFields() const;
    void WidenLogicalScreen();
    void WidenSide(std::uint16_t current, int needed, void (TGIFHeader::*set)(std::uint16_t), const char* tooSmall);
    void ImportColorTable(const ColorTable256& table);

    TImageDescriptor descriptor_;
    TGIFLocalColorMap colorMap_;
    TGIFExtensionList extensions_;
    std::vector<std::uint8_t> indices_;  // a frame built by hand
    std::optional<TBitmap> sourceCopy_;
    const RowProgress* ready_ = nullptr;
    bool transparent_ = false;
};

using TGIFImageList = TGIFList<TGIFSubImage>;
