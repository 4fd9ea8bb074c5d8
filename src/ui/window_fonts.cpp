#include "window_fonts.h"

#include <QStringList>

namespace {

QFont FontOf(const QStringList& families, int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

}  // namespace

namespace Skin {

QFont ArialFont(int pixelHeight, bool bold) {
    return FontOf({"Arial", "Liberation Sans"}, pixelHeight, bold);
}

QFont MsSansSerifFont(int pixelHeight, bool bold) {
    return FontOf({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans"}, pixelHeight, bold);
}

}  // namespace Skin
