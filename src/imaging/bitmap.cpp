/*
 * Builds, converts and saves bitmaps whose pixels sit bottom row first in storage held through a
 * shared pointer. Size and format setters build replacement storage in MakeStorage and swap it in
 * only afterwards, while BeginOverwrite drops the old picture without converting it. Copies can
 * point at the same storage, so the writable ScanLine first takes a private one. Saving builds the
 * headers in a local buffer, then WriteRows sends the storage as it lies, if need be in step with
 * whoever is still making the rows.
 */
#include "bitmap.h"

#include "core/errors.h"
#include "pixel_convert.h"
#include "core/stream.h"
#include "row_progress.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Shifting out the low byte first gives the file's byte order on any host: 0x1234 becomes 34 12.
void PutLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Rows still being made reach the file in parts of about this size: few enough writes, and
// each part still in the cache from its making.
constexpr std::size_t kRowsWriteBytes = 256 * 1024;

}  // namespace

const ColorTable256& HalftoneColorTable() {
    // Built on the first call and shared from then on; the channels swap places because the
    // palette keeps red first and the file's table blue first.
    static const ColorTable256 table = [] {
        ColorTable256 t{};
        const Palette256& p = HalftonePalette();
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = {p[i].blue, p[i].green, p[i].red, 0};
        return t;
    }();
    return table;
}

int TBitmap::BitsPerPixel(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::Bits8:
        return 8;
    case TPixelFormat::Bits24:
        return 24;
    case TPixelFormat::Device:
        break;
    }
    return 32;
}

std::size_t TBitmap::StrideFor(std::int32_t width, TPixelFormat format) {
    if (width <= 0) return 0;
    const std::size_t bits = std::size_t(width) * std::size_t(BitsPerPixel(format));
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes with one of padding.
    return 4 * ((bits + 31) / 32);
}

const ColorTable256* TBitmap::ColorTable() const {
    return format_ == TPixelFormat::Bits8 ? &HalftoneColorTable() : nullptr;
}

// Leaves the bitmap's own fields alone, so if this throws, the callers have changed nothing yet. A
// zero side gives nullptr, the empty state.
std::shared_ptr<TBitmap::Storage_t> TBitmap::MakeStorage(std::int32_t width, std::int32_t height,
                                                         TPixelFormat format) const {
    if (width <= 0 || height <= 0) return nullptr;
    const std::size_t stride = StrideFor(width, format);
    std::shared_ptr<Storage_t> storage = ZeroedStorage(StorageBytes(width, height, format));
    // White, padding left at 0; then the old picture at the top-left corner, clipped.
    const std::size_t bytesPerPixel = std::size_t(BitsPerPixel(format) / 8);
    std::uint8_t* data = storage->data();
    // Only the bottom row is filled pixel by pixel; the loop then copies it to the others.
    FillPixels(data, format, std::size_t(width), 255, 255, 255);
    for (std::int32_t row = 1; row < height; ++row)
        std::memcpy(data + stride * std::size_t(row), data, std::size_t(width) * bytesPerPixel);
    if (pixels_) {
        const std::int32_t rows = std::min(height, height_);
        const std::size_t count = std::size_t(std::min(width, width_));
        for (std::int32_t r = 0; r < rows; ++r) {
            // Both offsets count down from the top row, which lies last: growing from 3 rows to 5
            // copies stored row 2 to row 4, and the white rows appear at the bottom.
            const std::uint8_t* from = pixels_->data() + Stride() * std::size_t(height_ - 1 - r);
            std::uint8_t* to = data + stride * std::size_t(height - 1 - r);
            ConvertPixels(from, format_, to, format, count);
        }
    }
    return storage;
}

void TBitmap::Resize(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    auto storage = MakeStorage(width, height, format_);
    pixels_ = std::move(storage);
    // Kept even when the other side is 0 and there is no storage, so setting width and then height
    // on an empty bitmap arrives at the full size.
    width_ = width;
    height_ = height;
}

void TBitmap::SetWidth(std::int32_t width) { Resize(width, height_); }

void TBitmap::SetHeight(std::int32_t height) { Resize(width_, height); }

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    auto storage = MakeStorage(width_, height_, format);
    pixels_ = std::move(storage);
    format_ = format;
    if (format == TPixelFormat::Bits8) hasPalette_ = true;
}

void TBitmap::Unshare() {
    if (pixels_ && pixels_.use_count() > 1) pixels_ = std::make_shared<Storage_t>(*pixels_);
}

std::size_t TBitmap::StorageBytes(std::int32_t width, std::int32_t height, TPixelFormat format) {
    const std::size_t stride = StrideFor(width, format);
    // The BMP header holds the size in 32 bits; anything larger cannot be a shot.
    if (stride > std::size_t(std::numeric_limits<std::int32_t>::max()) / std::size_t(height))
        throw OutOfResourcesError();
    return stride * std::size_t(height);
}

std::shared_ptr<TBitmap::Storage_t> TBitmap::ZeroedStorage(std::size_t bytes) {
    try {
        return std::make_shared<Storage_t>(bytes, std::uint8_t(0));
    } catch (const std::bad_alloc&) {
        throw OutOfResourcesError();
    }
}

void TBitmap::BeginOverwrite() {
    // A sole owner keeps its storage with the old pixels still in it, so the caller really must
    // write them all.
    if (!pixels_ || pixels_.use_count() == 1) return;
    pixels_ = ZeroedStorage(pixels_->size());
}

void TBitmap::BeginOverwrite(std::int32_t width, std::int32_t height, TPixelFormat format) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (format == TPixelFormat::Bits8) hasPalette_ = true;
    if (width == width_ && height == height_ && format == format_) return BeginOverwrite();
    // The old picture goes first, so that two are never held at once.
    pixels_.reset();
    // Zeroed before the allocation, so that a throw there leaves size and storage agreeing on an
    // empty bitmap, though with the new format.
    width_ = height_ = 0;
    format_ = format;
    if (width == 0 || height == 0) return;
    pixels_ = ZeroedStorage(StorageBytes(width, height, format));
    width_ = width;
    height_ = height;
}

void TBitmap::GiveBackTopRows(std::int32_t rows) {
    if (!pixels_ || rows <= 0) return;
    // The top rows lie at the storage's end.
    const std::size_t from = Stride() * std::size_t(height_ - std::min(rows, height_));
    GiveBackPictureMemory(pixels_->data(), pixels_->size(), from);
}

const std::uint8_t* TBitmap::ScanLine(std::int32_t row) const {
    if (!pixels_ || row < 0 || row >= height_) return nullptr;
    return pixels_->data() + Stride() * std::size_t(height_ - 1 - row);
}

std::uint8_t* TBitmap::ScanLine(std::int32_t row) {
    if (!pixels_ || row < 0 || row >= height_) return nullptr;
    // Must come before the address is taken, since it may replace the storage. A non-const bitmap
    // picks this overload even for reading, which can cost a full copy.
    Unshare();
    return pixels_->data() + Stride() * std::size_t(height_ - 1 - row);
}

void TBitmap::SaveToStream(TStream& stream, const RowProgress* rowsReady) const {
    if (Empty()) return;
    // A 24-bit picture that was once 8-bit also carries the table, which moves its pixels from
    // offset 54 to 54 + 4 * 256 = 1078.
    const bool withTable = format_ == TPixelFormat::Bits8 || (format_ == TPixelFormat::Bits24 && hasPalette_);
    const std::uint32_t tableEntries = withTable ? 256 : 0;
    const std::uint32_t offBits = kFileHeaderBytes + kInfoHeaderBytes + 4 * tableEntries;
    // The cast loses nothing, as StorageBytes refuses sizes above the signed 32-bit maximum.
    const auto imageSize = static_cast<std::uint32_t>(pixels_->size());

    // The headers and the colour table go out in one write.
    std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes + sizeof(ColorTable256)> head{'B', 'M'};
    std::uint8_t* fileHeader = head.data();
    PutLE32(fileHeader + 2, offBits + imageSize);
    PutLE32(fileHeader + 10, offBits);

    std::uint8_t* infoHeader = fileHeader + kFileHeaderBytes;
    PutLE32(infoHeader + 0, kInfoHeaderBytes);
    PutLE32(infoHeader + 4, static_cast<std::uint32_t>(width_));
    PutLE32(infoHeader + 8, static_cast<std::uint32_t>(height_));
    PutLE16(infoHeader + 12, 1);
    PutLE16(infoHeader + 14, static_cast<std::uint16_t>(BitsPerPixel()));
    PutLE32(infoHeader + 20, imageSize);
    PutLE32(infoHeader + 32, tableEntries);

    if (withTable) std::memcpy(infoHeader + kInfoHeaderBytes, HalftoneColorTable().data(), sizeof(ColorTable256));
    stream.WriteBuffer(head.data(), offBits);
    WriteRows(stream, rowsReady);
}

// The pixel storage, bottom row first as it is kept. Rows still being made from the bottom
// are written in parts of at least kRowsWriteBytes as they come; else all in one write, once
// made.
void TBitmap::WriteRows(TStream& stream, const RowProgress* rowsReady) const {
    // In any other order the bottom row, first in the file, may come last, so nothing is written
    // until all rows are made.
    if (rowsReady && rowsReady->Order() != RowOrder::BottomFirst) {
        rowsReady->WaitFor(height_);
        rowsReady = nullptr;
    }
    const std::size_t stride = Stride();
    // A stride of 7680 gives 262144 / 7680 = 34 rows; the floor of 1 keeps rows wider than a part
    // moving.
    const auto minRows = std::int32_t(std::max<std::size_t>(1, kRowsWriteBytes / stride));
    for (std::int32_t written = 0; written < height_;) {
        // The wait may report more rows than asked for, and all of them go into this write. The
        // last part asks only for what is left.
        const std::int32_t ready =
            rowsReady ? std::min(height_, rowsReady->WaitFor(std::min(height_, written + minRows))) : height_;
        stream.WriteBuffer(pixels_->data() + stride * std::size_t(written), stride * std::size_t(ready - written));
        written = ready;
    }
}

void TBitmap::SaveToFile(const std::string& path) const {
    // The file is opened before the emptiness check in SaveToStream, so an empty bitmap still
    // leaves a file of no bytes.
    TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
    SaveToStream(file);
}
