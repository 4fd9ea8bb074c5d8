// The calls of one portal session (CreateSession, then the calls that name its handle), made
// stale together: Close drops every answer still to come, so an answer never reaches a
// session it was not asked for.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusObjectPath;
struct PortalAnswer;

class PortalSession : public QObject {
public:
    using Granted = std::function<void(const QVariantMap& results)>;
    // `detail` names the method and what went wrong; `cancelled` when the user said no.
    using Failed = std::function<void(const QString& detail, bool cancelled)>;

    // `interface` is the portal's (org.freedesktop.portal.ScreenCast, ...); `timeoutMs`
    // bounds each call, dialogs the desktop shows meanwhile included.
    PortalSession(QDBusConnection bus, QString interface, int timeoutMs, QObject* parent = nullptr);
    ~PortalSession() override;

    // Closes the session at the portal; answers still to come are dropped, and the calls
    // made from here on make a new round. Safe when none is open.
    void Close();

    // Calls `method` through a Request object. `granted` or `failed` runs once the portal
    // answers, unless the session was closed or begun anew meanwhile.
    void Call(const QString& method, const QVariantList& arguments, Granted granted, Failed failed);
    // The same, with the whole answer, for a caller that reads the results of any response.
    void Call(const QString& method, const QVariantList& arguments, std::function<void(const PortalAnswer&)> answered);
    // A round of calls, for answers that come another way than through Call.
    unsigned Round() const { return round_; }
    bool IsCurrent(unsigned round) const { return round == round_; }

    // Keeps the handle from CreateSession's results; false when they have none.
    bool TakeHandle(const QVariantMap& results);
    const QString& Handle() const { return handle_; }
    QDBusObjectPath HandlePath() const;

    QDBusConnection& Bus() { return bus_; }
    int TimeoutMs() const { return timeoutMs_; }
    const QString& Interface() const { return interface_; }

private:
    QDBusConnection bus_;
    QString interface_;
    int timeoutMs_;
    unsigned round_ = 0;
    QString handle_;
};
