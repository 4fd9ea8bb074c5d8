/*
 * Holds back the toolkit's tray query until a host is seen on the bus or by otherHost_, then
 * leaves later answers to the toolkit.
 */
#include "tray_host_watch.h"

#include <QSystemTrayIcon>

TrayHostWatch::TrayHostWatch(std::function<bool()> otherHost) : otherHost_(std::move(otherHost)) {}

bool TrayHostWatch::TrayAvailable() {
    if (!toolkitAsked_) {
        if (!StatusNotifierHostWatch::HostRegistered() && !(otherHost_ && otherHost_())) return false;
        toolkitAsked_ = true;
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayHostWatch::WatchForTray(std::function<void()> trayMayHaveCome) { bus_.Start(std::move(trayMayHaveCome)); }
