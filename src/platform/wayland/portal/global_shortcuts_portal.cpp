#include "global_shortcuts_portal.h"

#include "portal_request.h"
#include "portal_shortcut.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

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

// The bound shortcuts in a BindShortcuts answer; an empty list when it has none.
PortalShortcutList BoundShortcuts(const QVariantMap& results) {
    PortalShortcutList shortcuts;
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> shortcuts;
    return shortcuts;
}

void RegisterTypesOnce() {
    static const bool registered = [] {
        RegisterPortalShortcutTypes();
        return true;
    }();
    (void)registered;
}

}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, int timeoutMs, QObject* parent)
    : QObject(parent), session_(std::move(bus), kInterface, timeoutMs, this) {
    RegisterTypesOnce();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() { Unregister(); }

void GlobalShortcutsPortal::Register(std::function<void()> onPress,
                                     std::function<void(PrintKeyRegistration)> onAnswer) {
    Unregister();
    onPress_ = std::move(onPress);
    onAnswer_ = std::move(onAnswer);
    CreateSession();
}

void GlobalShortcutsPortal::Unregister() {
    ListenForPresses(false);
    session_.Close();
    onPress_ = nullptr;
    onAnswer_ = nullptr;
}

void GlobalShortcutsPortal::DiscardPendingPresses() {
    if (!listening_) return;
    ++discards_;
    auto* watcher = new QDBusPendingCallWatcher(
        session_.Bus().asyncCall(QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                                QStringLiteral("org.freedesktop.DBus.Peer"),
                                                                QStringLiteral("Ping"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        --discards_;
    });
}

void GlobalShortcutsPortal::Call(const QString& method, const QVariantList& arguments,
                                 PortalSession::Granted granted) {
    session_.Call(method, arguments, std::move(granted),
                  [this](const QString& detail, bool) { Conclude(false, detail); });
}

void GlobalShortcutsPortal::CreateSession() {
    const QVariantMap options{{QStringLiteral("session_handle_token"), kSessionToken},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(OurShortcut())}};
    Call(QStringLiteral("CreateSession"), {options}, [this](const QVariantMap& results) {
        if (!session_.TakeHandle(results)) {
            Conclude(false, QStringLiteral("CreateSession: no session handle"));
            return;
        }
        BindShortcuts();
    });
}

void GlobalShortcutsPortal::BindShortcuts() {
    // Listening starts before the bind: a press right after the desktop's answer is not lost.
    ListenForPresses(true);
    const QVariantList arguments{QVariant::fromValue(session_.HandlePath()), QVariant::fromValue(OurShortcut()),
                                 QString(), QVariantMap{}};
    session_.Call(QStringLiteral("BindShortcuts"), arguments, [this](const PortalAnswer& answer) {
        // The answer is told by what it holds: xdg-desktop-portal-gnome 48.0 answers a bind it
        // made with response 2 and the bound shortcuts.
        const PortalShortcutList bound = BoundShortcuts(answer.results);
        if (!bound.isEmpty()) {
            ConcludeFromList(bound);
        } else if (answer.outcome == PortalAnswer::Outcome::Granted) {
            // Plasma 5.27 binds at CreateSession and lists nothing here.
            ListShortcuts();
        } else {
            Conclude(false, QStringLiteral("BindShortcuts: ") + answer.detail);
        }
    });
}

void GlobalShortcutsPortal::ListShortcuts() {
    const QVariantList arguments{QVariant::fromValue(session_.HandlePath()), QVariantMap{}};
    Call(QStringLiteral("ListShortcuts"), arguments,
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
    auto onAnswer = std::move(onAnswer_);
    onAnswer_ = nullptr;
    detail_ = detail;
    if (!offered) Unregister();  // closes a half-made session
    if (onAnswer) onAnswer(offered ? PrintKeyRegistration::Registered : PrintKeyRegistration::NotOffered);
}

void GlobalShortcutsPortal::ListenForPresses(bool listen) {
    if (listen == listening_) return;
    listening_ = listen;
    const QString signal = QStringLiteral("Activated");
    const char* slot = SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
    if (listen) {
        session_.Bus().connect(kPortalService, kPortalPath, kInterface, signal, this, slot);
    } else {
        session_.Bus().disconnect(kPortalService, kPortalPath, kInterface, signal, this, slot);
    }
}

void GlobalShortcutsPortal::OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                        const QVariantMap&) {
    if (session.path() != session_.Handle() || shortcutId != kShortcutId || !onPress_ || discards_ > 0) return;
    onPress_();
}
