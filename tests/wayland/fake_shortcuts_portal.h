// A GlobalShortcuts portal on a private bus that answers as a desktop's does: which calls
// register the shortcut, the bind's response code and results, the key it gives. It counts
// the calls and sends Activated for the session it made.
#pragma once

#include "platform/wayland/portal/portal_shortcut.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <ostream>


// How a desktop's portal answers.
struct Desktop {
    const char* name;
    bool registersAtCreate;  // CreateSession's shortcuts are kept (Plasma 5.27)
    bool bindRegisters;      // BindShortcuts keeps what it is given
    uint bindResponse;       // the Response code of a bind
    bool bindListsShortcuts; // the bind's results carry the shortcuts
    QString trigger;         // the key given, empty for none
};
void PrintTo(const Desktop& desktop, std::ostream* out);

class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    explicit FakeShortcutsPortal(Desktop desktop);
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override;
    // Sends Activated for the last session made.
    void Press(QDBusConnection& bus) const;

    int creates = 0;
    int binds = 0;
    QStringList boundIds;
    PortalShortcutList registered;
    QString session;

private:
    QVariant Listed() const;
    Desktop desktop_;
};

inline const QString kFakePortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
