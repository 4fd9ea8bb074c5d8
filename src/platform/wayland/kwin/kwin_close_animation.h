// KWin animates a window that goes away (its fade and scale effects, on by default): for a
// moment after the unmap the window is still drawn, and a picture KWin takes then holds it.
// A window made fully transparent before it goes leaves nothing for the animation to draw.
#pragma once

#include <QDBusConnection>
#include <QString>

// Right before the main window of this process is hidden (`leaveOut`), and right before it is
// shown again: the window, our dialogs aside, is made fully transparent and marked to go
// without the closing animation; and then opaque again. Nothing where KWin does not run the
// script.
void LeaveOutOfKWinCloseAnimation(bool leaveOut, const QDBusConnection& bus = QDBusConnection::sessionBus());

// The script that does it for the windows of process `pid` (ECMAScript 5, KWin 5 and 6).
QString CloseAnimationScript(qint64 pid, bool leaveOut);
