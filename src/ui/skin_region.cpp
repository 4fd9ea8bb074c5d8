#include "skin_region.h"

#include <QRect>

namespace Skin {

int RowStart(int y) {
    const int row = y - Margin;
    if (row < CornerRows) {
        return Margin + CornerRows - row;
    }
    return Margin;
}

}  // namespace Skin

QRegion SkinRegion(QSize picture) {
    using namespace Skin;
    const int right = picture.width() - Margin;    // first column outside the face
    const int bottom = picture.height() - Margin;  // first row outside the face
    QRegion region;
    for (int y = Margin; y < Margin + CornerRows; ++y) {
        const int left = RowStart(y);
        region += QRect(left, y, right - left, 1);
    }
    const int bodyTop = Margin + CornerRows;
    region += QRect(Margin, bodyTop, right - Margin, bottom - bodyTop);
    return region;
}
