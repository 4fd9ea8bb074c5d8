#include "output_cut.h"

#include <cmath>
#include <cstdint>

namespace {

QRect BoundingBox(const QList<QRect>& outputs) {
    QRect box;
    for (const QRect& output : outputs) box = box.united(output);
    return box;
}

// `logical` * numerator / denominator when that is a whole number.
std::optional<int> ScaledExactly(int logical, int numerator, int denominator) {
    const std::int64_t product = std::int64_t(logical) * numerator;
    if (product % denominator != 0) return std::nullopt;
    return int(product / denominator);
}

}  // namespace

std::optional<QRect> PrimaryOutputInPicture(const OutputLayout& layout, QSize pictureSize) {
    const QRect box = BoundingBox(layout.outputs).united(layout.primary);
    if (box.isEmpty() || pictureSize.isEmpty()) return std::nullopt;
    // One scale for both directions: picture / box must be the same ratio across and down.
    if (std::int64_t(pictureSize.width()) * box.height() != std::int64_t(pictureSize.height()) * box.width())
        return std::nullopt;
    const QRect inBox = layout.primary.translated(-box.topLeft());
    const auto left = ScaledExactly(inBox.left(), pictureSize.width(), box.width());
    const auto top = ScaledExactly(inBox.top(), pictureSize.height(), box.height());
    const auto width = ScaledExactly(inBox.width(), pictureSize.width(), box.width());
    const auto height = ScaledExactly(inBox.height(), pictureSize.height(), box.height());
    if (!left || !top || !width || !height) return std::nullopt;
    return QRect(*left, *top, *width, *height);
}

QImage CutOutPrimaryOutput(const QImage& wholeDesktop, const OutputLayout& layout) {
    const auto area = PrimaryOutputInPicture(layout, wholeDesktop.size());
    if (!area) return {};
    // One output: the whole picture, shared, not copied.
    QImage primary = *area == wholeDesktop.rect() ? wholeDesktop : wholeDesktop.copy(*area);
    if (primary.format() != QImage::Format_RGB32) primary = primary.convertToFormat(QImage::Format_RGB32);
    return primary;
}

TRect InOutputPixels(const QRect& layoutRect, QPoint outputPosition, double scale) {
    const QRect relative = layoutRect.translated(-outputPosition);
    auto pixels = [scale](int logical) { return std::int32_t(std::lround(logical * scale)); };
    return {pixels(relative.x()), pixels(relative.y()), pixels(relative.x() + relative.width()),
            pixels(relative.y() + relative.height())};
}

bool ShowsPrimaryOutput(std::optional<QPoint> position, std::optional<QSize> size, std::optional<QRect> primary,
                        double scale) {
    if (position && *position != (primary ? primary->topLeft() : QPoint())) return false;
    if (!size || !primary) return true;
    const QSize pixels(int(std::lround(primary->width() * scale)), int(std::lround(primary->height() * scale)));
    return *size == primary->size() || *size == pixels;
}
