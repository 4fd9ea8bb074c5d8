// A D-Bus session bus of the test's own: a dbus-daemon started for the test program and
// stopped with it, so nothing of the machine's session is seen and any name can be taken.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <sys/types.h>

#include <string>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Running() const { return pid_ > 0 && !address_.isEmpty(); }
    QString Address() const { return address_; }
    // A new connection of its own, under `name` (one per simulated program).
    QDBusConnection Connect(const QString& name) const;

private:
    std::string configPath_;
    pid_t pid_ = -1;
    QString address_;
};
