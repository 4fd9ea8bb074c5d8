// One call of a desktop portal method that answers through a Request object: the call
// returns the object's path at once, and the answer comes later as its Response signal
// (0 granted, 1 cancelled by the user, 2 ended otherwise) with a dictionary of results.
//
// The Response of a quick portal can come before the call's own reply, so the signal is
// subscribed first, on the path the portal will choose: it is made of our unique bus name
// and the handle_token we pass in the options.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

struct PortalAnswer {
    enum class Outcome { Granted, Cancelled, Failed, NoPortal, NoAnswer };
    Outcome outcome = Outcome::Failed;
    // What the response carried, whatever its code: some portals answer a call they carried
    // out with a non-zero code, and only the results tell.
    QVariantMap results;
    QString detail;       // what went wrong, for the log
};

class PortalRequest : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const PortalAnswer&)>;

    // Calls `method` of `interface` on the portal with `arguments`, the last of which is the
    // options dictionary (a handle_token is added to it). `done` runs once, on this thread;
    // the request deletes itself afterwards.
    static void Start(const QDBusConnection& bus, const QString& interface, const QString& method,
                      QVariantList arguments, int timeoutMs, Done done);

private slots:
    void OnResponse(uint response, const QVariantMap& results);
    void OnCallReply(const QDBusMessage& reply);
    void OnCallError(const QDBusError& error, const QDBusMessage& call);

private:
    PortalRequest(const QDBusConnection& bus, Done done);
    void Watch(const QString& path);
    void Unwatch();
    void Finish(PortalAnswer answer);

    QDBusConnection bus_;
    Done done_;
    QString watchedPath_;
    QTimer timeout_;
    bool finished_ = false;
};

// An error that says the portal, or this interface or method of it, is not there at all.
bool MeansNotOffered(const QDBusError& error);

// Where the portal lives on the session bus.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
