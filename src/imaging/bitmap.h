// The work bitmap of every shot: device, 8-bit indexed or 24-bit pixels, stored bottom row
// first with rows padded to 4 bytes, exactly as a BMP file holds them. Copies share their
// pixel storage until one side changes.
#pragma once

#include "halftone_palette.h"
#include "picture_memory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RowProgress;
class TStream;

enum class TPixelFormat { Device, Bits8, Bits24 };

struct RGBQuad {
    std::uint8_t blue, green, red, reserved;
    bool operator==(const RGBQuad&) const = default;
};

using ColorTable256 = std::array<RGBQuad, 256>;

class TBitmap {
public:
    TBitmap() = default;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Negative sizes count as 0. A size whose storage cannot be made raises
    // OutOfResourcesError and leaves the bitmap as it was.
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    bool Empty() const { return !pixels_; }

    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat format);
    int BitsPerPixel() const { return BitsPerPixel(format_); }
    static int BitsPerPixel(TPixelFormat format);
    std::size_t Stride() const { return StrideFor(width_, format_); }
    static std::size_t StrideFor(std::int32_t width, TPixelFormat format);

    // The colour table of the 8-bit form (nullptr in the other forms).
    const ColorTable256* ColorTable() const;
    // True once the bitmap has been 8-bit in this run; the palette then stays.
    bool HasPalette() const { return hasPalette_; }

    // Picture row r (0 = top); nullptr for a row the bitmap does not have. The writable form
    // takes a private copy of shared storage.
    const std::uint8_t* ScanLine(std::int32_t row) const;
    std::uint8_t* ScanLine(std::int32_t row);
    // The caller is about to write every pixel: storage shared with a copy is left to the
    // copy and fresh (zeroed) storage taken, instead of copying a picture about to go.
    void BeginOverwrite();
    // The same for a picture of a new size and pixel format, in one step: the old picture is
    // not kept, so no storage is made (and filled) for the shapes in between. A size whose
    // storage cannot be made raises OutOfResourcesError and leaves the bitmap empty.
    void BeginOverwrite(std::int32_t width, std::int32_t height, TPixelFormat format);
    // Nobody reads the top `rows` rows any more, in this bitmap or in a copy sharing its
    // storage: the whole large pages they fill go back to the system, and read as zeros from
    // then on. Storage smaller than a large page keeps its memory.
    void GiveBackTopRows(std::int32_t rows);
    // The storage as a BMP file holds it: bottom row first, Stride() * Height() bytes.
    const std::uint8_t* Storage() const { return pixels_ ? pixels_->data() : nullptr; }
    std::size_t StorageSize() const { return pixels_ ? pixels_->size() : 0; }

    // Writes the BMP file; an empty bitmap writes nothing. With `rowsReady` (counting rows
    // from the bottom, as the file holds them) the rows are still being made: each part of the
    // file is written once its rows are there.
    void SaveToStream(TStream& stream, const RowProgress* rowsReady = nullptr) const;
    // Creates (or empties) the file and writes the BMP file into it.
    void SaveToFile(const std::string& path) const;

    // Do two bitmaps share one pixel storage (copy on change not yet taken)?
    bool SharesStorageWith(const TBitmap& other) const { return pixels_ && pixels_ == other.pixels_; }

private:
    using Storage_t = PictureBytes;
    void WriteRows(TStream& stream, const RowProgress* rowsReady) const;
    void Resize(std::int32_t width, std::int32_t height);
    std::shared_ptr<Storage_t> MakeStorage(std::int32_t width, std::int32_t height, TPixelFormat format) const;
    void Unshare();
    // The storage's size for width, height > 0; OutOfResourcesError past what a BMP holds.
    static std::size_t StorageBytes(std::int32_t width, std::int32_t height, TPixelFormat format);
    static std::shared_ptr<Storage_t> ZeroedStorage(std::size_t bytes);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    TPixelFormat format_ = TPixelFormat::Device;
    bool hasPalette_ = false;
    std::shared_ptr<Storage_t> pixels_;
};

// The halftone palette as an 8-bit colour table: blue, green, red, 0.
const ColorTable256& HalftoneColorTable();
