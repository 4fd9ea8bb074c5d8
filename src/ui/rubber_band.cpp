#include "rubber_band.h"

#include <QRect>

#include <algorithm>

namespace {

// Inverts the colour of every pixel of `area` that lies on the picture.
QRegion InvertPixels(QImage& picture, const QRect& area) {
    const QRect clipped = area & picture.rect();
    if (clipped.isEmpty()) return {};
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) row[x] ^= 0x00FFFFFFu;
    }
    return clipped;
}

}  // namespace

QRegion InvertOutline(QImage& picture, TPoint from, TPoint to) {
    // Pixel columns left..right and rows top..bottom, inclusive.
    const int left = std::min(from.x, to.x), right = std::max(from.x, to.x) - 1;
    const int top = std::min(from.y, to.y), bottom = std::max(from.y, to.y) - 1;
    if (right < left || bottom < top) return {};
    QRegion changed = InvertPixels(picture, QRect(QPoint(left, top), QPoint(right, top)));
    if (bottom > top) changed += InvertPixels(picture, QRect(QPoint(left, bottom), QPoint(right, bottom)));
    if (bottom - top > 1) {
        // The sides between the top and bottom rows, so that no pixel is inverted twice.
        changed += InvertPixels(picture, QRect(QPoint(left, top + 1), QPoint(left, bottom - 1)));
        if (right > left) changed += InvertPixels(picture, QRect(QPoint(right, top + 1), QPoint(right, bottom - 1)));
    }
    return changed;
}

QRegion InvertBand(QImage& picture, TPoint anchor, TPoint corner) {
    QRegion changed = InvertOutline(picture, anchor, corner);
    changed += InvertOutline(picture, {anchor.x + 1, anchor.y + 1}, {corner.x - 1, corner.y - 1});
    return changed;
}
