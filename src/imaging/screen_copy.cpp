#include "screen_copy.h"

#include "pixel_convert.h"
#include "row_bands.h"

#include <cstdint>

namespace {

std::size_t BytesPerPixel(const TBitmap& b) { return std::size_t(b.BitsPerPixel() / 8); }

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t(a) + b;
    return sum > INT32_MAX ? INT32_MAX : std::int32_t(sum);
}

}  // namespace

void CopyScreenToBitmap(TBitmap& target, const TRect& source, const ScreenPixels& pixels) {
    if (target.Empty()) return;
    const std::int32_t width = target.Width();
    const std::int32_t height = target.Height();
    const TRect wanted{source.left, source.top, SaturatingAdd(source.left, width), SaturatingAdd(source.top, height)};
    const TRect covered = Intersect(Intersect(wanted, source), pixels.area);
    const std::size_t bpp = BytesPerPixel(target);
    const TPixelFormat format = target.PixelFormat();
    target.BeginOverwrite();

    const std::size_t before = covered.IsEmpty() ? 0 : std::size_t(covered.left - source.left);
    const std::size_t inside = covered.IsEmpty() ? 0 : std::size_t(covered.right - covered.left);
    const std::size_t after = std::size_t(width) - before - inside;
    const auto copyRows = [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t row = first; row < end; ++row) {
            std::uint8_t* line = target.ScanLine(row);
            const std::int64_t screenY = std::int64_t(source.top) + row;
            if (covered.IsEmpty() || screenY < covered.top || screenY >= covered.bottom) {
                FillPixels(line, format, std::size_t(width), 0, 0, 0);
                continue;
            }
            const std::uint8_t* from = pixels.data + pixels.stride * std::size_t(screenY - pixels.area.top) +
                                       4 * std::size_t(covered.left - pixels.area.left);
            FillPixels(line, format, before, 0, 0, 0);
            ConvertPixels(from, TPixelFormat::Device, line + before * bpp, format, inside);
            FillPixels(line + (before + inside) * bpp, format, after, 0, 0, 0);
        }
    };
    // The storage is this bitmap's alone now (BeginOverwrite), so the rows can be written
    // from two threads.
    ForEachRowBand(height, std::size_t(width) * 4, copyRows);
}

void DrawMaskedImage(TBitmap& target, std::int32_t x, std::int32_t y, const MaskedImage& image) {
    if (target.Empty()) return;
    const std::size_t bpp = BytesPerPixel(target);
    const TPixelFormat format = target.PixelFormat();
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::int64_t ty = std::int64_t(y) + row;
        if (ty < 0 || ty >= target.Height()) continue;
        std::uint8_t* line = target.ScanLine(std::int32_t(ty));
        for (std::int32_t col = 0; col < image.width; ++col) {
            const std::int64_t tx = std::int64_t(x) + col;
            const std::size_t i = std::size_t(row) * std::size_t(image.width) + std::size_t(col);
            if (tx < 0 || tx >= target.Width() || !image.mask[i]) continue;
            ConvertPixels(image.pixels + 4 * i, TPixelFormat::Device, line + std::size_t(tx) * bpp, format, 1);
        }
    }
}
