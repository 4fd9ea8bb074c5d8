#include "known_window.h"

#include <QPainter>

#include <algorithm>

QImage KnownPicture() {
    QImage image(kKnownWidth, kKnownHeight, QImage::Format_RGB32);
    for (int y = 0; y < kKnownHeight; ++y)
        for (int x = 0; x < kKnownWidth; ++x) image.setPixel(x, y, qRgb(x, (y * 3) & 255, (x * 7 + y * 13) & 255));
    return image;
}

std::optional<QPoint> FindKnownPicture(const QImage& image) {
    const QImage known = KnownPicture();
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    auto rowMatches = [&](int left, int top, int row) {
        const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(top + row)) + left;
        return std::equal(line, line + kKnownWidth, reinterpret_cast<const QRgb*>(known.constScanLine(row)));
    };
    for (int top = 0; top + kKnownHeight <= opaque.height(); ++top) {
        for (int left = 0; left + kKnownWidth <= opaque.width(); ++left) {
            if (!rowMatches(left, top, 0)) continue;
            bool all = true;
            for (int row = 1; row < kKnownHeight && all; ++row) all = rowMatches(left, top, row);
            if (all) return QPoint(left, top);
        }
    }
    return std::nullopt;
}

KnownWindow::KnownWindow() : picture_(KnownPicture()) {
    setTitle(QStringLiteral("janela conhecida"));
    setMinimumSize(picture_.size());
    setMaximumSize(picture_.size());
    resize(picture_.size());
}

void KnownWindow::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, picture_); }
