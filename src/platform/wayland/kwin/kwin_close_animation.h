// KWin animates a window that goes away (its fade and scale effects, on by default): for a
// moment after the unmap the window is still drawn, and a picture KWin takes then holds it.
// A window made fully transparent before it goes leaves nothing for the animation to draw.
#pragma once

#include <QDBusConnection>
#include <QString>

// Right before the main window of this process is hidden: the window, our dialogs aside, is
// made fully transparent and marked to go without the closing animation. Nothing where KWin
// does not run the script.
void LeaveOutOfKWinCloseAnimation(const QDBusConnection& bus = QDBusConnection::sessionBus());

// The script that does it for the windows of process `pid` (ECMAScript 5, KWin 5 and 6).
QString CloseAnimationScript(qint64 pid);
