// The fonts the windows are laid out for. "Arial" and "MS Sans Serif" are asked for by name;
// where they are not installed, Liberation Sans stands in, whose metrics match Arial's, so
// texts fit the fixed sizes of the layouts.
#pragma once

#include <QFont>

namespace Skin {

QFont ArialFont(int pixelHeight, bool bold = false);
QFont MsSansSerifFont(int pixelHeight, bool bold = false);

}  // namespace Skin
