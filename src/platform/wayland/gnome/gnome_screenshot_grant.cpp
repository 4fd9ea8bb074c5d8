#include "gnome_screenshot_grant.h"

#include "focused_window.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QStringList>

GnomeScreenshotGrant::GnomeScreenshotGrant(QString applicationId) : applicationId_(std::move(applicationId)) {}

// The portal keeps its grants in the permission store: table and entry "screenshot", the
// program's id answered "yes".
bool GnomeScreenshotGrant::Granted() const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QMap<QString, QStringList> permissions = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().at(0));
    return permissions.value(applicationId_).contains(QStringLiteral("yes"));
}

void GnomeScreenshotGrant::AskWhileFocused(ScreenshotPortal& portal, std::function<void()> then) {
    if (asked_ || applicationId_.isEmpty() || Granted()) {
        then();
        return;
    }
    asked_ = true;
    WhenAWindowOfOursHasTheFocus(this, [&portal, then = std::move(then)] {
        portal.Take([then](const DesktopPicture&) { then(); });
    });
}
