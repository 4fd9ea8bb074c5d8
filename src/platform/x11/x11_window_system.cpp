#include "x11_window_system.h"

#include "qt_window_sync.h"

#include <QSystemTrayIcon>

bool X11WindowSystem::TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void X11WindowSystem::WaitUntilHidden(WId window) { WaitUntilWindowHidden(window); }

void X11WindowSystem::MarkMapsNormal(WId window) { MarkWindowMapsNormal(window); }

void X11WindowSystem::SetSeeThrough(WId window, bool seeThrough) { SetWindowSeeThrough(window, seeThrough); }

std::optional<bool> X11WindowSystem::HasKeyboardFocus(WId window) { return WindowHasInputFocus(window); }
