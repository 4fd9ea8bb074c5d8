// The rubber band of the area pick: two rectangle outlines drawn by inverting the pixels under
// them, so drawing the same band a second time restores the picture exactly.
#pragma once

#include "core/geometry.h"

#include <QImage>
#include <QRegion>

// Inverts the outline of the rectangle from `from` up to one pixel short of `to` (the corners
// in either order); every pixel of the outline is inverted once. Pixels off the picture are
// left out. Returns the pixels changed.
QRegion InvertOutline(QImage& picture, TPoint from, TPoint to);

// The band from the first corner `anchor` to the pointer at `corner`: the outline from anchor
// to corner and, inside it, the one from anchor + (1, 1) to corner - (1, 1), which together
// make a frame two pixels thick. Returns the pixels changed.
QRegion InvertBand(QImage& picture, TPoint anchor, TPoint corner);
