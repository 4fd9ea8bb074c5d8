// The shape of a skinned window: the face of the skin picture without its margin, with the
// top-left corner cut off diagonally. The painter and the window mask share these numbers,
// so the outline drawn on the face runs exactly along the edge of the window.
#pragma once

#include <QRegion>
#include <QSize>

namespace Skin {

// Width of the picture's border that never belongs to the window.
inline constexpr int Margin = 2;
// The corner cut is a 45° staircase of this many one-pixel rows.
inline constexpr int CornerRows = 29;

// First visible column of picture row y (the staircase, then the straight left edge).
int RowStart(int y);

}  // namespace Skin

// The window region for a skin picture of the given size: one rectangle per row of the corner
// staircase plus one for the body below it, 30 rectangles in all. Coordinates are the
// window's, with the picture at (0, 0).
QRegion SkinRegion(QSize picture);
