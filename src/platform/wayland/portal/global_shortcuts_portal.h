// The Print key through the desktop's GlobalShortcuts portal (KDE Plasma 5.27 and later,
// GNOME 48 and later, Hyprland): one portal session holding one shortcut, "Tirar shot",
// that prefers Print. The desktop decides which key the shortcut gets and may ask the user;
// the answer comes asynchronously. Whatever keeps the key from us (a refusal, a failure, no
// portal) means the desktop does not offer it: another owner of Print is the desktop's
// business here, not a fault.
//
// The shortcut is passed both when the session is created and to the bind, which is made at
// every start: Plasma 5.27 registers only the shortcuts passed when the session is created
// and answers the bind with an empty list; Plasma 6.7.4 and later register only what is
// bound; GNOME 48 asks the user on the first bind of an id and answers later binds at once.
#pragma once

#include "platform/print_key.h"
#include "portal_session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusObjectPath;
struct PortalShortcut;

class GlobalShortcutsPortal : public QObject, public IHotKey {
    Q_OBJECT
public:
    // The shortcut as the desktop lists it.
    static inline const QString kShortcutId = QStringLiteral("tirar-shot");
    static inline const QString kDescription = QStringLiteral("Tirar shot");
    static inline const QString kPreferredTrigger = QStringLiteral("Print");

    // `timeoutMs` bounds each portal call; the desktop may show the user a dialog meanwhile.
    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 120000,
                                   QObject* parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Opens the session and binds the shortcut; answers Registered or NotOffered, never
    // inside this call. A Register while one is under way or done starts over.
    void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) override;
    // Closes the session; answers still to come are dropped.
    void Unregister() override;
    // Presses the portal sent before this call are dropped as they arrive: they are behind
    // the answer to a ping sent now, as a bus keeps one sender's messages in order.
    void DiscardPendingPresses() override;

    // The key the desktop gave, or why it gave none, as of the last answer (for the log).
    const QString& Detail() const { return detail_; }

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);

private:
    // Calls a method of the session; anything but a grant ends the registration: the key is
    // not offered.
    void Call(const QString& method, const QVariantList& arguments, PortalSession::Granted granted);
    void CreateSession();
    void BindShortcuts();
    void ListShortcuts();
    void ConcludeFromList(const QList<PortalShortcut>& shortcuts);
    void Conclude(bool offered, const QString& detail);
    void ListenForPresses(bool listen);

    PortalSession session_;
    bool listening_ = false;
    std::function<void()> onPress_;
    std::function<void(PrintKeyRegistration)> onAnswer_;
    QString detail_;
    unsigned discards_ = 0;  // pings whose answers are still to come
};
