/*
 * Sends one asynchronous Register call to the portal and sorts its outcome into the three answers;
 * the caller is not held up, and the answer arrives through the event loop.
 */
#include "portal_registry.h"

#include "portal_request.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>

void RegisterWithPortal(const QDBusConnection& bus, const QString& applicationId,
                        std::function<void(RegistryAnswer)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << applicationId << QVariantMap{};
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call));
    // The watcher has no parent, so it disposes of itself here, with deleteLater because it is
    // still emitting this signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        RegistryAnswer answer = RegistryAnswer::Registered;
        if (watcher->isError()) {
            const QDBusError error = watcher->error();
            // A portal without the registry is an expected case and stays out of the log.
            const bool notOffered = MeansNotOffered(error);
            answer = notOffered ? RegistryAnswer::NotOffered : RegistryAnswer::Failed;
            if (!notOffered) qWarning().noquote() << "Portal registry:" << error.name() << error.message();
        }
        if (done) done(answer);
    });
}
