// The face of a skinned window, drawn instead of shipped as a bitmap: a light grey face with a
// dark outline, the top-left corner cut off, and a title band with the window's title.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;

namespace Skin {

// The grey of the face; panels drawn on the skin use it too so they blend in.
QColor FaceColor();

// Top and bottom (exclusive) of the title band, in picture coordinates. The band ends above
// the first row of controls on every skinned window.
inline constexpr int TitleBandTop = 8;
inline constexpr int TitleBandBottom = 42;

}  // namespace Skin

void PaintSkinFace(QPainter& painter, QSize picture, const QString& title);
