/*
 * Plays the portal's side of the request and response exchange over D-Bus. Each call is answered
 * at once with a request path, and its outcome follows as a Response signal on that path, shaped
 * by the Desktop given at construction. What one call stores in registered and session is what
 * later listings and Press draw on, so a session has to be created before a press is sent.
 */
#include "fake_shortcuts_portal.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// A list that came over the bus is still a packed QDBusArgument; a missing option or another type
// gives an empty list.
PortalShortcutList Shortcuts(const QVariant& value) {
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> list;
    return list;
}

}  // namespace

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

FakeShortcutsPortal::FakeShortcutsPortal(Desktop desktop) : desktop_(std::move(desktop)) {
    RegisterPortalShortcutTypes();
}

bool FakeShortcutsPortal::handleMessage(const QDBusMessage& call, const QDBusConnection& bus) {
    if (call.interface() != kInterface) return false;
    // Caller ":1.42" with handle_token "t" gets a request path ending in "/request/1_42/t", which
    // the caller can work out and listen on before it calls.
    const QString sender = QString(call.service()).remove(':').replace('.', '_');
    const QVariantMap options = qdbus_cast<QVariantMap>(call.arguments().constLast());
    const QString request = kFakePortalPath + QStringLiteral("/request/") + sender + '/' +
                            options.value(QStringLiteral("handle_token")).toString();
    bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));

    uint response = 0;
    QVariantMap results;
    if (call.member() == QLatin1String("CreateSession")) {
        ++creates;
        if (desktop_.registersAtCreate) registered = Shortcuts(options.value(QStringLiteral("shortcuts")));
        session = kFakePortalPath + QStringLiteral("/session/") + sender + '/' +
                  options.value(QStringLiteral("session_handle_token")).toString();
        results.insert(QStringLiteral("session_handle"), session);
    } else if (call.member() == QLatin1String("BindShortcuts")) {
        ++binds;
        // The ids are noted even when the desktop registers nothing, so a refused bind still shows
        // what was asked.
        boundIds.clear();
        for (const PortalShortcut& shortcut : Shortcuts(call.arguments().value(1))) boundIds << shortcut.id;
        if (desktop_.bindRegisters) registered = Shortcuts(call.arguments().value(1));
        response = desktop_.bindResponse;
        if (desktop_.bindListsShortcuts) results.insert(QStringLiteral("shortcuts"), Listed());
    } else if (call.member() == QLatin1String("ListShortcuts")) {
        results.insert(QStringLiteral("shortcuts"), Listed());
    } else {
        // The reply has gone out already, but no Response follows.
        return true;
    }
    QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << response << results;
    bus.send(signal);
    return true;
}

void FakeShortcutsPortal::Press(QDBusConnection& bus) const {
    QDBusMessage signal = QDBusMessage::createSignal(kFakePortalPath, kInterface, QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("tirar-shot") << qulonglong(1)
           << QVariantMap{};
    bus.send(signal);
}

QVariant FakeShortcutsPortal::Listed() const {
    PortalShortcutList list;
    for (const PortalShortcut& shortcut : registered) {
        // Works on a copy, so registered keeps the properties as the client sent them.
        QVariantMap properties = shortcut.properties;
        if (!desktop_.trigger.isEmpty()) properties.insert(QStringLiteral("trigger_description"), desktop_.trigger);
        list << PortalShortcut{shortcut.id, properties};
    }
    return QVariant::fromValue(list);
}
