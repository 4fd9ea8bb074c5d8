#include "screen_copy.h"

#include "pixel_convert.h"
#include "row_bands.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t(a) + b;
    return sum > INT32_MAX ? INT32_MAX : std::int32_t(sum);
}

// Writes rows of a bitmap through pointers taken once, so that copies made of the bitmap
// meanwhile do not take the rows for themselves (which writing through the bitmap would).
struct WritableRows {
    explicit WritableRows(TBitmap& b)
        : top(b.Empty() ? nullptr : b.ScanLine(0)), step(-std::ptrdiff_t(b.Stride())), width(b.Width()),
          height(b.Height()), format(b.PixelFormat()) {}
    std::uint8_t* Row(std::int32_t y) const { return top + std::ptrdiff_t(y) * step; }

    std::uint8_t* top;
    std::ptrdiff_t step;
    std::int32_t width, height;
    TPixelFormat format;
};

// Copies the rows [first, end) of the screen rectangle into the rows of a bitmap.
class RowCopier {
public:
    RowCopier(const WritableRows& rows, const TRect& source, const ScreenPixels& pixels)
        : rows_(rows), source_(source), pixels_(pixels), bpp_(std::size_t(TBitmap::BitsPerPixel(rows.format) / 8)) {
        const TRect wanted{source.left, source.top, SaturatingAdd(source.left, rows.width),
                           SaturatingAdd(source.top, rows.height)};
        covered_ = Intersect(Intersect(wanted, source), pixels.area);
        before_ = covered_.IsEmpty() ? 0 : std::size_t(covered_.left - source.left);
        inside_ = covered_.IsEmpty() ? 0 : std::size_t(covered_.right - covered_.left);
        after_ = std::size_t(rows.width) - before_ - inside_;
    }

    void operator()(std::int32_t first, std::int32_t end) const {
        const TPixelFormat format = rows_.format;
        for (std::int32_t row = first; row < end; ++row) {
            std::uint8_t* line = rows_.Row(row);
            const std::int64_t screenY = std::int64_t(source_.top) + row;
            if (covered_.IsEmpty() || screenY < covered_.top || screenY >= covered_.bottom) {
                FillPixels(line, format, std::size_t(rows_.width), 0, 0, 0);
                continue;
            }
            const std::uint8_t* from = pixels_.data + pixels_.stride * std::size_t(screenY - pixels_.area.top) +
                                       4 * std::size_t(covered_.left - pixels_.area.left);
            FillPixels(line, format, before_, 0, 0, 0);
            ConvertPixels(from, TPixelFormat::Device, line + before_ * bpp_, format, inside_);
            FillPixels(line + (before_ + inside_) * bpp_, format, after_, 0, 0, 0);
        }
    }

private:
    const WritableRows& rows_;
    TRect source_;
    ScreenPixels pixels_;
    std::size_t bpp_;
    TRect covered_;
    std::size_t before_ = 0, inside_ = 0, after_ = 0;
};

void DrawOnRows(const WritableRows& rows, const PlacedImage& placed) {
    const MaskedImage& image = placed.image;
    const std::size_t bpp = std::size_t(TBitmap::BitsPerPixel(rows.format) / 8);
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::int64_t ty = std::int64_t(placed.y) + row;
        if (ty < 0 || ty >= rows.height) continue;
        std::uint8_t* line = rows.Row(std::int32_t(ty));
        for (std::int32_t col = 0; col < image.width; ++col) {
            const std::int64_t tx = std::int64_t(placed.x) + col;
            const std::size_t i = std::size_t(row) * std::size_t(image.width) + std::size_t(col);
            if (tx < 0 || tx >= rows.width || !image.mask[i]) continue;
            ConvertPixels(image.pixels + 4 * i, TPixelFormat::Device, line + std::size_t(tx) * bpp, rows.format, 1);
        }
    }
}

// Rows are handed over in bands of this many bytes of screen: small enough that the reader
// starts soon and seldom waits, large enough that the counting costs nothing.
constexpr std::size_t kBandBytes = 64 * 1024;

// The rows of a copy in bands, in the order the reader takes them. Whichever thread is free
// copies the next band: the helper thread all along, the reader's thread whenever it waits for
// rows. Rows count as done in order, and the overlay is drawn in once every band it covers is
// copied, before any row it covers counts as done.
class SharedBands {
public:
    SharedBands(const RowCopier& copy, const WritableRows& rows, const ReadAlongside& reader)
        : copy_(copy), rows_(rows), reader_(reader), order_(reader.progress->Order()),
          bandRows_(std::max<std::int32_t>(1, std::int32_t(kBandBytes / (std::size_t(rows.width) * 4 + 1)))),
          bands_((rows.height + bandRows_ - 1) / bandRows_), done_(std::size_t(bands_), false) {
        // The overlay's rows as places in the order of making.
        heldFrom_ = overlayEnd_ = rows.height;
        if (reader.overlay) {
            const std::int32_t top = std::clamp(reader.overlay->y, 0, rows.height);
            const std::int32_t bottom =
                std::clamp(SaturatingAdd(reader.overlay->y, reader.overlay->image.height), 0, rows.height);
            heldFrom_ = order_ == RowOrder::TopFirst ? top : rows.height - bottom;
            overlayEnd_ = order_ == RowOrder::TopFirst ? bottom : rows.height - top;
        }
    }

    // Copies the next band nobody took yet; false when none is left.
    bool CopyOne() {
        const std::int32_t band = next_.fetch_add(1, std::memory_order_relaxed);
        if (band >= bands_) return false;
        const std::int32_t first = band * bandRows_, end = std::min(rows_.height, first + bandRows_);
        if (order_ == RowOrder::TopFirst)
            copy_(first, end);
        else
            copy_(rows_.height - end, rows_.height - first);
        Done(band);
        return true;
    }

private:
    void Done(std::int32_t band) {
        const std::lock_guard lock(mutex_);
        done_[std::size_t(band)] = true;
        std::int32_t finished = doneBands_;
        while (finished < bands_ && done_[std::size_t(finished)]) ++finished;
        if (finished == doneBands_) return;
        doneBands_ = finished;
        const std::int32_t rows = std::min(rows_.height, finished * bandRows_);
        if (rows >= overlayEnd_ && heldFrom_ < rows_.height) {
            DrawOnRows(rows_, *reader_.overlay);
            heldFrom_ = rows_.height;
        }
        reader_.progress->Finished(std::min(rows, heldFrom_));
    }

    const RowCopier& copy_;
    const WritableRows& rows_;
    const ReadAlongside& reader_;
    const RowOrder order_;
    const std::int32_t bandRows_, bands_;
    std::atomic<std::int32_t> next_{0};
    std::mutex mutex_;
    std::vector<bool> done_;
    std::int32_t doneBands_ = 0;
    // Rows from heldFrom_ on (in the order of making) wait until the overlay, which ends at
    // overlayEnd_, is drawn.
    std::int32_t heldFrom_, overlayEnd_;
};

// The reader's thread copies bands while it waits for rows, for as long as the copy runs.
class HelpWhileCopying {
public:
    HelpWhileCopying(RowProgress& progress, SharedBands& bands) : progress_(progress) {
        progress_.HelpWith([&bands] { return bands.CopyOne(); });
    }
    ~HelpWhileCopying() { progress_.HelpWith({}); }
    HelpWhileCopying(const HelpWhileCopying&) = delete;
    HelpWhileCopying& operator=(const HelpWhileCopying&) = delete;

private:
    RowProgress& progress_;
};

}  // namespace

void CopyScreenToBitmap(TBitmap& target, const TRect& source, const ScreenPixels& pixels) {
    if (target.Empty()) return;
    target.BeginOverwrite();
    CopyScreenRows(target, source, pixels, 0, target.Height());
}

void CopyScreenToBitmapAlongside(TBitmap& target, const TRect& source, const ScreenPixels& pixels,
                                 const ReadAlongside& reader) {
    if (!target.Empty()) target.BeginOverwrite();
    const WritableRows rows(target);
    const RowCopier copy(rows, source, pixels);
    SharedBands bands(copy, rows, reader);
    const HelpWhileCopying help(*reader.progress, bands);
    RunBeside([&bands] { while (bands.CopyOne()) {} }, reader.read);
}

void CopyScreenRows(TBitmap& target, const TRect& source, const ScreenPixels& pixels, std::int32_t firstRow,
                    std::int32_t endRow) {
    const WritableRows rows(target);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, rows.height);
    if (target.Empty() || firstRow >= endRow) return;
    const RowCopier copy(rows, source, pixels);
    // The storage is this bitmap's alone (BeginOverwrite), so the rows can be written from
    // two threads.
    ForEachRowBand(endRow - firstRow, std::size_t(rows.width) * 4,
                   [&](std::int32_t first, std::int32_t end) { copy(firstRow + first, firstRow + end); });
}

void ReadCopiedPicture(TBitmap& target, const ReadAlongside& reader) {
    if (reader.overlay) DrawMaskedImage(target, reader.overlay->x, reader.overlay->y, reader.overlay->image);
    reader.progress->Finished(target.Height());
    reader.read();
}

void DrawMaskedImage(TBitmap& target, std::int32_t x, std::int32_t y, const MaskedImage& image) {
    if (target.Empty()) return;
    DrawOnRows(WritableRows(target), {image, x, y});
}
