// Makes the X server act on the toolkit's pending window requests (a window just hidden is
// unmapped before the caller goes on), and mends what the toolkit leaves behind on a window.
#pragma once

#include <QtGui/qwindowdefs.h>

void SyncQtWindowSystem();

// The window is to be mapped in the normal state from now on. Once the window manager itself
// has brought a minimised window back (from the task bar), the toolkit still asks for it to
// be mapped minimised (WM_HINTS' initial state), so its next hide and show would minimise it
// again.
void MarkWindowMapsNormal(WId window);
