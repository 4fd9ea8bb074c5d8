// GNOME Shell animates a window that goes away: it shrinks and fades out for 150 ms (its
// window manager's destroy animation), and a picture of the screen taken meanwhile still holds
// it. The user may have turned animations off (org.gnome.desktop.interface enable-animations).
#pragma once

#include <chrono>

// How long a window of ours that has just gone stays on GNOME's screen, its last frame
// without it included; zero where the shell does not animate it.
std::chrono::milliseconds GnomeHideAnimationTime();
