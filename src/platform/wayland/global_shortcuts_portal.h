// The Print key through the desktop's GlobalShortcuts portal (KDE Plasma 5.27 and later,
// GNOME 48 and later, Hyprland): one portal session holding one shortcut, "Tirar shot",
// that prefers Print. The desktop decides which key the shortcut gets and may ask the user;
// the answer comes asynchronously.
//
// Plasma 5.27 registers only the shortcuts passed when the session is created and answers
// the bind with an empty list, so the shortcut is passed both times.
#pragma once

#include "portal_session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusObjectPath;
struct PortalShortcut;

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    struct Answer {
        bool offered = false;  // false: refused, failed, or no portal; the key is not ours
        QString detail;        // the key the desktop gave, or what went wrong (for the log)
    };
    using Answered = std::function<void(const Answer&)>;

    // The shortcut as the desktop lists it.
    static inline const QString kShortcutId = QStringLiteral("tirar-shot");
    static inline const QString kDescription = QStringLiteral("Tirar shot");
    static inline const QString kPreferredTrigger = QStringLiteral("Print");

    // `timeoutMs` bounds each portal call; the desktop may show the user a dialog meanwhile.
    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 120000,
                                   QObject* parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Opens the session and binds the shortcut. `answered` runs once, on this thread, after
    // Register has returned; from an offered answer on, `onPress` runs for every press until
    // Unregister. A Register while one is under way or done starts over.
    void Register(std::function<void()> onPress, Answered answered);
    // Closes the session; answers still to come are dropped. Safe when nothing is registered.
    void Unregister();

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
    Answered answered_;
};
