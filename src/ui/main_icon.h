// The program's icon: a photo camera with a flash, 32 × 32 in the 16 colours of the classic
// VGA palette. Used for the main window and the tray.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

inline constexpr int kMainIconSize = 32;

// The camera as drawn, kMainIconSize square. Needs no application object, so build tools
// can render it.
QImage MainIconImage();
// The same camera at any size, for the icon theme's folders.
QImage MainIconImage(int size);
QPixmap MainIconPixmap();
QIcon MainIcon();
