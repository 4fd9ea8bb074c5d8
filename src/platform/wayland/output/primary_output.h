// The output the program treats as the primary one on Wayland, which has no such notion:
// compositors and toolkit releases differ in which output they list first (sway 1.7 with
// Qt 6.4 and sway 1.10 with Qt 6.8 do), so the program keeps to a rule of its own.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QScreen;

struct OutputPlace {
    QString name;
    QRect geometry;  // in the layout's logical pixels
};

// The output at the top left of the layout: the topmost of the outputs, of those the leftmost,
// and of outputs at the same place the first by name. Nothing for no outputs.
std::optional<qsizetype> PrimaryOutputIndex(const QList<OutputPlace>& outputs);

// That output of the toolkit's screens; null when there is none.
QScreen* PrimaryOutput();
