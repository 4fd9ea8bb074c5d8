// Under a compositing manager a window that is unmapped is not gone from the screen yet: the
// manager repaints the screen when it gets to it, and some fade the window out over a few
// frames. This waits until the screen where the window was has been repainted without it.
#pragma once

#include <xcb/xcb.h>

#include <chrono>

// Whether a compositing manager runs on the default screen (it owns _NET_WM_CM_S<n>).
bool CompositingManagerRuns(xcb_connection_t* connection, int screenNumber);

// Once `area` of the root (where a window was until just now) shows something else than it
// did at the call and has stopped changing, or `deadline` has come.
void WaitUntilRepaintedWithout(xcb_connection_t* connection, xcb_window_t root, const xcb_rectangle_t& area,
                               std::chrono::steady_clock::time_point deadline);
