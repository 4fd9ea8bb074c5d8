// One entry of the GlobalShortcuts portal's a(sa{sv}) shortcut lists, as it goes over the bus.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// An id and its properties ("description", "preferred_trigger"; the desktop answers with
// "trigger_description").
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Makes both types known to Qt D-Bus; safe to call more than once.
void RegisterPortalShortcutTypes();
