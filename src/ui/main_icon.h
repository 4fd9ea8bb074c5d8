// The program's icon: a photo camera with a flash, 32 × 32 in the 16 colours of the classic
// VGA palette. Used for the main window and the tray.
#pragma once

#include <QIcon>
#include <QPixmap>

QPixmap MainIconPixmap();
QIcon MainIcon();
