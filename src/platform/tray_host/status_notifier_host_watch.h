// The StatusNotifierItem side of the session bus: whether a watcher with a registered host is
// there now, and a call when one may have come (the watcher starting, or a host registering
// with it).
#pragma once

#include <QObject>

#include <functional>

class QDBusServiceWatcher;

class StatusNotifierHostWatch : public QObject {
    Q_OBJECT
public:
    // Asks the bus now (one or two round trips).
    static bool HostRegistered();

    // From now on, `hostMayHaveCome` is called from the event loop each time the watcher
    // appears on the bus or a host registers with it. Once only; later calls change nothing.
    void Start(std::function<void()> hostMayHaveCome);

private slots:
    void HostRegisteredSignal();

private:
    std::function<void()> hostMayHaveCome_;
    QDBusServiceWatcher* watcher_ = nullptr;
};
