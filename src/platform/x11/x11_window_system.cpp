#include "x11_window_system.h"

#include "qt_window_sync.h"
#include "x11_tray_manager.h"

X11WindowSystem::X11WindowSystem() : tray_(XEmbedTrayManagerPresent) {}

bool X11WindowSystem::TrayAvailable() { return tray_.TrayAvailable(); }

// An XEmbed manager that comes later is seen by the windows' own asking now and then.
void X11WindowSystem::WatchForTray(std::function<void()> trayMayHaveCome) {
    tray_.WatchForTray(std::move(trayMayHaveCome));
}

void X11WindowSystem::WaitUntilHidden(WId window) { WaitUntilWindowHidden(window); }

void X11WindowSystem::MarkMapsNormal(WId window) { MarkWindowMapsNormal(window); }

void X11WindowSystem::SetSeeThrough(WId window, bool seeThrough) { SetWindowSeeThrough(window, seeThrough); }

std::optional<bool> X11WindowSystem::HasKeyboardFocus(WId window) { return WindowHasInputFocus(window); }
