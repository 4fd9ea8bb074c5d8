#include "global_shortcuts_portal.h"

#include "portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>

// One entry of the portal's a(sa{sv}) shortcut lists: an id and its properties
// ("description", "preferred_trigger"; the desktop answers with "trigger_description").
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

PortalShortcutList OurShortcut() {
    return {{GlobalShortcutsPortal::kShortcutId,
             {{QStringLiteral("description"), GlobalShortcutsPortal::kDescription},
              {QStringLiteral("preferred_trigger"), GlobalShortcutsPortal::kPreferredTrigger}}}};
}

// Plasma keeps the shortcuts of a program without an application id under the session's
// token, and keeps the key where the user or an earlier run put it: a token of its own for
// each run would leave the key with the first run. One session at a time needs one token.
const QString kSessionToken = QStringLiteral("pictavan");

// Portals before 1.17 send the session handle as a string, later ones as an object path.
QString SessionHandleOf(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.canConvert<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

// The bound shortcuts in a BindShortcuts answer; an empty list when it has none.
PortalShortcutList BoundShortcuts(const QVariantMap& results) {
    PortalShortcutList shortcuts;
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

void RegisterTypesOnce() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, int timeoutMs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), timeoutMs_(timeoutMs) {
    RegisterTypesOnce();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() { Unregister(); }

void GlobalShortcutsPortal::Register(std::function<void()> onPress, Answered answered) {
    Unregister();
    onPress_ = std::move(onPress);
    answered_ = std::move(answered);
    CreateSession(attempt_);
}

void GlobalShortcutsPortal::Unregister() {
    ++attempt_;
    ListenForPresses(false);
    if (!sessionHandle_.isEmpty()) {
        bus_.asyncCall(QDBusMessage::createMethodCall(kPortalService, sessionHandle_,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Close")));
        sessionHandle_.clear();
    }
    onPress_ = nullptr;
    answered_ = nullptr;
}

void GlobalShortcutsPortal::Call(unsigned attempt, const QString& method, const QVariantList& arguments,
                                 std::function<void(const QVariantMap&)> granted) {
    PortalRequest::Start(bus_, kInterface, method, arguments, timeoutMs_,
                         [self = QPointer(this), attempt, method, granted = std::move(granted)](
                             const PortalAnswer& answer) {
                             if (!self || !self->Current(attempt)) return;
                             if (answer.outcome != PortalAnswer::Outcome::Granted) {
                                 self->Conclude(false, method + QStringLiteral(": ") + answer.detail);
                                 return;
                             }
                             granted(answer.results);
                         });
}

void GlobalShortcutsPortal::CreateSession(unsigned attempt) {
    const QVariantMap options{{QStringLiteral("session_handle_token"), kSessionToken},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(OurShortcut())}};
    Call(attempt, QStringLiteral("CreateSession"), {options}, [this, attempt](const QVariantMap& results) {
        sessionHandle_ = SessionHandleOf(results);
        if (sessionHandle_.isEmpty()) {
            Conclude(false, QStringLiteral("CreateSession: no session handle"));
            return;
        }
        BindShortcuts(attempt);
    });
}

void GlobalShortcutsPortal::BindShortcuts(unsigned attempt) {
    // Listening starts before the bind: a press right after the desktop's answer is not lost.
    ListenForPresses(true);
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionHandle_)),
                                 QVariant::fromValue(OurShortcut()), QString(), QVariantMap{}};
    Call(attempt, QStringLiteral("BindShortcuts"), arguments, [this, attempt](const QVariantMap& results) {
        const PortalShortcutList bound = BoundShortcuts(results);
        if (bound.isEmpty()) {
            // Plasma 5.27 binds at CreateSession and lists nothing here.
            ListShortcuts(attempt);
            return;
        }
        ConcludeFromList(bound);
    });
}

void GlobalShortcutsPortal::ListShortcuts(unsigned attempt) {
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QVariantMap{}};
    Call(attempt, QStringLiteral("ListShortcuts"), arguments,
         [this](const QVariantMap& results) { ConcludeFromList(BoundShortcuts(results)); });
}

// Offered when the desktop lists our shortcut with a key; a shortcut listed without one has
// none. (Plasma 5.27 lists the preferred key even when another program holds it: the
// shortcut is then registered without a key, for the user to give one in the desktop's
// shortcut settings.)
void GlobalShortcutsPortal::ConcludeFromList(const QList<PortalShortcut>& shortcuts) {
    for (const PortalShortcut& shortcut : shortcuts) {
        if (shortcut.id != kShortcutId) continue;
        const QString trigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        if (trigger.isEmpty()) {
            Conclude(false, QStringLiteral("the desktop gave the shortcut no key"));
        } else {
            Conclude(true, trigger);
        }
        return;
    }
    Conclude(false, QStringLiteral("the desktop did not bind the shortcut"));
}

void GlobalShortcutsPortal::Conclude(bool offered, const QString& detail) {
    Answered answered = std::move(answered_);
    answered_ = nullptr;
    if (!offered) Unregister();  // closes a half-made session
    if (answered) answered({offered, detail});
}

void GlobalShortcutsPortal::ListenForPresses(bool listen) {
    if (listen == listening_) return;
    listening_ = listen;
    const QString signal = QStringLiteral("Activated");
    const char* slot = SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    if (listen) {
        bus_.connect(kPortalService, kPortalPath, kInterface, signal, this, slot);
    } else {
        bus_.disconnect(kPortalService, kPortalPath, kInterface, signal, this, slot);
    }
}

void GlobalShortcutsPortal::OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                        const QVariantMap&) {
    if (session.path() != sessionHandle_ || shortcutId != kShortcutId || !onPress_) return;
    onPress_();
}
