#include "main_icon.h"

#include <QPainter>

namespace {

// Colours of the 16-colour VGA palette, the only ones the icon uses.
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

void PaintBody(QPainter& p) {
    p.setPen(kBlack);
    p.setBrush(kGrey);
    p.drawRect(12, 7, 9, 5);   // viewfinder hump
    p.drawRect(2, 11, 27, 16);  // body
    p.setPen(kSilver);
    p.drawLine(3, 12, 28, 12);  // light falling on the top edge
    p.drawLine(3, 12, 3, 26);
    p.setPen(kBlack);
    p.setBrush(kRed);
    p.drawRect(23, 9, 4, 2);  // shutter release
}

void PaintLens(QPainter& p) {
    p.setPen(kBlack);
    p.setBrush(kSilver);
    p.drawEllipse(QPoint(16, 19), 7, 7);
    p.setBrush(kNavy);
    p.drawEllipse(QPoint(16, 19), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPoint(16, 19), 3, 3);
    p.setPen(kWhite);
    p.drawPoint(14, 17);
    p.drawPoint(15, 17);
    p.drawPoint(14, 18);
}

// The flash head on the left shoulder, firing: a white window and yellow rays.
void PaintFlash(QPainter& p) {
    p.setPen(kBlack);
    p.setBrush(kSilver);
    p.drawRect(3, 5, 7, 6);
    p.setBrush(kWhite);
    p.drawRect(4, 6, 5, 2);
    p.setPen(kYellow);
    p.drawLine(6, 3, 6, 0);
    p.drawLine(3, 3, 1, 1);
    p.drawLine(9, 3, 11, 1);
    p.drawLine(2, 5, 0, 5);
    p.drawLine(11, 5, 13, 5);
}

}  // namespace

QImage MainIconImage() {
    QImage picture(kMainIconSize, kMainIconSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintBody(painter);
    PaintLens(painter);
    PaintFlash(painter);
    return picture;
}

QImage MainIconImage(int size) {
    const QImage drawn = MainIconImage();
    if (size == kMainIconSize) return drawn;
    // Whole multiples keep every drawn pixel as a sharp block; other sizes are taken down
    // smoothly from the next whole multiple, so no size is blurred by being blown up.
    const int multiple = (size + kMainIconSize - 1) / kMainIconSize;
    const QImage blocks = drawn.scaled(drawn.size() * multiple, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (blocks.width() == size) return blocks;
    return blocks.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap MainIconPixmap() { return QPixmap::fromImage(MainIconImage()); }

QIcon MainIcon() { return QIcon(MainIconPixmap()); }
