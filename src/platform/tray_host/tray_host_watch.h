// A backend's answer to "is there a tray?". The toolkit chooses the kind of its tray icon
// (StatusNotifierItem or XEmbed) once, the first time it is asked or an icon is made, and
// keeps that choice: asked while no host is there, it would never reach a StatusNotifierItem
// host that a session's panel brings later. So the toolkit is asked only once a host has been
// seen here; from then on it answers alone, as it follows the host it chose.
#pragma once

#include "status_notifier_host_watch.h"

#include <functional>

class TrayHostWatch {
public:
    // `otherHost` tells of a host the backend finds itself (an XEmbed manager); may be empty.
    explicit TrayHostWatch(std::function<bool()> otherHost = {});

    bool TrayAvailable();

    // `trayMayHaveCome` is called from the event loop when a StatusNotifierItem host may
    // have come; the caller asks TrayAvailable() then.
    void WatchForTray(std::function<void()> trayMayHaveCome);

private:
    std::function<bool()> otherHost_;
    StatusNotifierHostWatch bus_;
    bool toolkitAsked_ = false;
};
