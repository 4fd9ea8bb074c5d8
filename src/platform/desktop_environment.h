// Which desktop environment the session runs, as far as the program tells users how to
// change that desktop's own settings (who holds the Print key, how to free it).
#pragma once

#include <string_view>

enum class DesktopEnvironment { Xfce, KdePlasma, Mate, Cinnamon, Gnome, Lxqt, Other };

// From XDG_CURRENT_DESKTOP (a colon-separated list, most specific first, e.g.
// "ubuntu:GNOME" or "X-Cinnamon"), else DESKTOP_SESSION ("xfce", "plasma", ...).
DesktopEnvironment DesktopEnvironmentOf(std::string_view currentDesktop, std::string_view desktopSession);

// The running session's, from its environment.
DesktopEnvironment CurrentDesktopEnvironment();
