#include "picture_shrink.h"

#include "pixel_convert.h"
#include "row_bands.h"

#include <algorithm>
#include <vector>

namespace {

// Where a source pixel's span falls on the target's: in units of 1 / (source size x target
// size) of a pixel, a source pixel is `targetSize` units long and a target pixel
// `sourceSize` units, so the spans meet at whole units. Shrinking, a source pixel touches at
// most two target pixels: `first`, with `share` units of it, and the next with the rest.
struct SpanSplit {
    std::uint32_t first;
    std::uint32_t share;
};

SpanSplit SplitOf(std::int64_t index, std::int64_t sourceSize, std::int64_t targetSize) {
    const std::int64_t start = index * targetSize;
    const std::int64_t first = start / sourceSize;
    const std::int64_t boundary = (first + 1) * sourceSize;
    return {std::uint32_t(first), std::uint32_t(std::min(targetSize, boundary - start))};
}

std::vector<SpanSplit> SplitsOf(std::int32_t sourceSize, std::int32_t targetSize) {
    std::vector<SpanSplit> splits(static_cast<std::size_t>(sourceSize));
    for (std::int32_t i = 0; i < sourceSize; ++i) splits[std::size_t(i)] = SplitOf(i, sourceSize, targetSize);
    return splits;
}

// Sums of blue, green and red per target pixel of a row, each source pixel weighted by the
// units it gives; one slot more than the row, for the share past the last pixel (always 0).
using ChannelSums = std::vector<std::uint64_t>;

class Shrinker {
public:
    Shrinker(const TBitmap& source, std::int32_t width, std::int32_t height, std::uint32_t* target,
             std::size_t targetStride)
        : source_(source), width_(width), height_(height), target_(target), targetStride_(targetStride),
          columns_(SplitsOf(source.Width(), width)) {}

    // Target rows first..end-1 from the source rows that cover them.
    void Rows(std::int32_t first, std::int32_t end) const {
        const std::int64_t sourceHeight = source_.Height();
        std::vector<std::uint8_t> converted(std::size_t(source_.Width()) * 3);
        ChannelSums row(RowSlots()), current(RowSlots()), next(RowSlots());
        std::int32_t currentRow = first;
        // The first source row that reaches into target row `first`.
        for (std::int64_t r = std::int64_t(first) * sourceHeight / height_; r < sourceHeight; ++r) {
            const SpanSplit split = SplitOf(r, sourceHeight, height_);
            if (std::int32_t(split.first) > currentRow) {
                Store(current, currentRow);
                current.swap(next);
                std::fill(next.begin(), next.end(), 0);
                if (++currentRow == end) return;
            }
            SumRow(SourceRow(std::int32_t(r), converted), row);
            const bool reachesBefore = std::int32_t(split.first) < currentRow;  // a row ending in `first - 1`
            Accumulate(row, reachesBefore ? 0 : split.share, current);
            Accumulate(row, std::uint32_t(height_) - split.share, reachesBefore ? current : next);
        }
        Store(current, currentRow);
    }

private:
    std::size_t RowSlots() const { return (std::size_t(width_) + 1) * 3; }

    const std::uint8_t* SourceRow(std::int32_t r, std::vector<std::uint8_t>& converted) const {
        const std::uint8_t* row = source_.ScanLine(r);
        if (source_.PixelFormat() == TPixelFormat::Bits24) return row;
        ConvertPixels(row, source_.PixelFormat(), converted.data(), TPixelFormat::Bits24, converted.size() / 3);
        return converted.data();
    }

    void SumRow(const std::uint8_t* pixels, ChannelSums& sums) const {
        std::fill(sums.begin(), sums.end(), 0);
        const std::uint32_t whole = std::uint32_t(width_);
        for (const SpanSplit& column : columns_) {
            std::uint64_t* to = sums.data() + std::size_t(column.first) * 3;
            const std::uint32_t rest = whole - column.share;
            for (int c = 0; c < 3; ++c) {
                to[c] += std::uint64_t(pixels[c]) * column.share;
                to[c + 3] += std::uint64_t(pixels[c]) * rest;
            }
            pixels += 3;
        }
    }

    static void Accumulate(const ChannelSums& row, std::uint32_t weight, ChannelSums& into) {
        if (weight == 0) return;
        for (std::size_t i = 0; i < row.size(); ++i) into[i] += row[i] * weight;
    }

    void Store(const ChannelSums& sums, std::int32_t targetRow) const {
        const std::uint64_t area = std::uint64_t(source_.Width()) * std::uint64_t(source_.Height());
        std::uint32_t* out = target_ + std::size_t(targetRow) * targetStride_;
        for (std::int32_t x = 0; x < width_; ++x) {
            const std::uint64_t* bgr = sums.data() + std::size_t(x) * 3;
            auto channel = [area](std::uint64_t sum) { return std::uint32_t((sum + area / 2) / area); };
            out[x] = 0xFF000000u | channel(bgr[2]) << 16 | channel(bgr[1]) << 8 | channel(bgr[0]);
        }
    }

    const TBitmap& source_;
    std::int32_t width_, height_;
    std::uint32_t* target_;
    std::size_t targetStride_;
    std::vector<SpanSplit> columns_;
};

}  // namespace

void ShrinkPicture(const TBitmap& source, std::int32_t width, std::int32_t height, std::uint32_t* target,
                   std::size_t targetStride, ShrinkThreads threads) {
    const Shrinker shrinker(source, width, height, target, targetStride);
    if (threads == ShrinkThreads::CallerOnly) return shrinker.Rows(0, height);
    // The source rows a target row covers, in bytes: what each band of target rows reads.
    const std::size_t bytesPerTargetRow = source.Stride() * std::size_t(source.Height() / height);
    ForEachRowBand(height, bytesPerTargetRow, [&shrinker](std::int32_t first, std::int32_t end) {
        shrinker.Rows(first, end);
    });
}
