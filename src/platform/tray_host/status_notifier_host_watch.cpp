/*
 * Asks the session bus whether a StatusNotifierItem host is registered, and passes on signs that
 * one may have come. HostRegistered is a blocking query that keeps no state. Start sets up two
 * sources, the watcher's name appearing and the watcher's own signal, and both end in the one slot
 * that runs the stored callback. The callback carries no verdict, so its receiver has to query
 * again.
 */
#include "status_notifier_host_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that is busy starting is not waited for long: the next call of the watch asks again.
constexpr int kAskTimeoutMs = 500;

}  // namespace

bool StatusNotifierHostWatch::HostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // The property is read only from a running watcher; with no owner of the name, the answer is
    // false after this one question.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(kWatcherService);
    if (!running.isValid() || !running.value()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> answer = bus.call(ask, QDBus::Block, kAskTimeoutMs);
    // A timeout or an error reply makes the answer invalid and counts as no host.
    return answer.isValid() && answer.value().variant().toBool();
}

void StatusNotifierHostWatch::Start(std::function<void()> hostMayHaveCome) {
    // watcher_ doubles as the started flag. It is set only after the bus check, so a call without
    // a bus stores nothing and can be repeated.
    if (watcher_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    hostMayHaveCome_ = std::move(hostMayHaveCome);
    watcher_ = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHostWatch::HostRegisteredSignal);
    // A match on the signal holds also for a watcher that is not there yet.
    bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(HostRegisteredSignal()));
}

void StatusNotifierHostWatch::HostRegisteredSignal() {
    if (hostMayHaveCome_) hostMayHaveCome_();
}
