// Where the primary output lies in a picture of the whole desktop. A compositor's grab of
// every output is the bounding box of the output layout, drawn at one scale (the largest of
// the outputs'); the layout itself is in logical pixels. The pick and the shots work on the
// primary output only, in its physical pixels.
#pragma once

#include "core/geometry.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <optional>

struct OutputLayout {
    QList<QRect> outputs;  // every output, logical pixels, in layout coordinates
    QRect primary;         // one of them
};

// The primary output's rectangle in a picture of `pictureSize` pixels showing the whole
// layout; nothing when the picture cannot be such a picture (its two scales differ, or they
// do not give the output whole pixels).
std::optional<QRect> PrimaryOutputInPicture(const OutputLayout& layout, QSize pictureSize);

// The primary output's pixels out of a picture of the whole layout, as 32-bit B, G, R, X
// pixels; a null picture when the picture does not fit the layout.
QImage CutOutPrimaryOutput(const QImage& wholeDesktop, const OutputLayout& layout);

// A rectangle of the layout (logical pixels) in the pixels of the output at `outputPosition`
// drawn at `scale`, whose top-left pixel is 0,0.
TRect InOutputPixels(const QRect& layoutRect, QPoint outputPosition, double scale);

// Whether a monitor stream at `position` of `size` (as the ScreenCast portal tells them, in
// layout coordinates, though some give the size in pixels; each nothing when it does not)
// shows the primary output at `primary` drawn at `scale` (nothing when the toolkit knows no
// primary: the output at 0,0 is taken for it). What the portal does not tell is taken to fit:
// it was asked for one monitor.
bool ShowsPrimaryOutput(std::optional<QPoint> position, std::optional<QSize> size, std::optional<QRect> primary,
                        double scale);
