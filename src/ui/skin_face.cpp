#include "skin_face.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

#include "skin_region.h"
#include "window_fonts.h"

namespace Skin {

QColor FaceColor() { return QColor(212, 208, 200); }

}  // namespace Skin

namespace {

const QColor kOutline(48, 48, 48);
const QColor kShadow(128, 128, 128);
const QColor kHighlight(255, 255, 255);
const QColor kBandLeft(0, 0, 128);
const QColor kBandRight(16, 132, 208);
const QColor kTitleText(255, 255, 255);

// Space between the band and the window's edges, and where the title text starts.
constexpr int kBandInset = 8;
constexpr int kTitleLeft = 44;

// The outline of the face: the same staircase the window region cuts, as a straight diagonal.
// With aliased drawing a 45° line hits exactly the staircase's first pixel on every row.
QPolygon FaceOutline(QSize picture) {
    const int left = Skin::Margin;
    const int top = Skin::Margin;
    const int right = picture.width() - Skin::Margin - 1;
    const int bottom = picture.height() - Skin::Margin - 1;
    return QPolygon({QPoint(Skin::RowStart(top), top), QPoint(right, top), QPoint(right, bottom),
                     QPoint(left, bottom), QPoint(left, top + Skin::CornerRows)});
}

// A 3-D rim inside the outline: light on the top, the diagonal and the left, dark on the
// right and the bottom.
void PaintRim(QPainter& painter, const QPolygon& outline) {
    const QPoint diagonalTop = outline[0] + QPoint(0, 1);
    const QPoint topRight = outline[1] + QPoint(-1, 1);
    const QPoint bottomRight = outline[2] + QPoint(-1, -1);
    const QPoint bottomLeft = outline[3] + QPoint(1, -1);
    const QPoint diagonalBottom = outline[4] + QPoint(1, 0);
    painter.setPen(kHighlight);
    painter.drawPolyline(QPolygon({bottomLeft, diagonalBottom, diagonalTop, topRight}));
    painter.setPen(kShadow);
    painter.drawPolyline(QPolygon({topRight, bottomRight, bottomLeft}));
}

// The band runs parallel to the cut corner and then straight down to its bottom.
QPolygon TitleBand(QSize picture) {
    using namespace Skin;
    const int left = kBandInset;
    const int right = picture.width() - kBandInset;
    const int diagonal = RowStart(Margin) + Margin + kBandInset;  // x + y on the band's slant
    return QPolygon({QPoint(diagonal - TitleBandTop, TitleBandTop), QPoint(right, TitleBandTop),
                     QPoint(right, TitleBandBottom), QPoint(left, TitleBandBottom),
                     QPoint(left, diagonal - left)});
}

void PaintTitleBand(QPainter& painter, QSize picture, const QString& title) {
    const QPolygon band = TitleBand(picture);
    QLinearGradient fill(band.boundingRect().topLeft(), band.boundingRect().topRight());
    fill.setColorAt(0, kBandLeft);
    fill.setColorAt(1, kBandRight);
    painter.setPen(kOutline);
    painter.setBrush(fill);
    painter.drawPolygon(band);

    painter.setFont(Skin::ArialFont(13, true));
    painter.setPen(kTitleText);
    const QRect textArea(kTitleLeft, Skin::TitleBandTop, picture.width() - kTitleLeft,
                         Skin::TitleBandBottom - Skin::TitleBandTop);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, title);
}

}  // namespace

void PaintSkinFace(QPainter& painter, QSize picture, const QString& title) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon outline = FaceOutline(picture);
    painter.setPen(kOutline);
    painter.setBrush(Skin::FaceColor());
    painter.drawPolygon(outline);
    PaintRim(painter, outline);
    PaintTitleBand(painter, picture, title);
    painter.restore();
}
