/*
 * Makes one portal call and delivers one answer through the callback. Start creates an object that
 * owns itself, listens for the Response signal, arms a timer and sends the call. The method's
 * reply only confirms or corrects the path listened on; the result itself comes with the signal.
 * Response, call error, timeout and a missing bus all end in Finish, where the first one wins and
 * the object schedules its own deletion.
 */
#include "portal_request.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QRandomGenerator>

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A random 32-bit number padded to eight hex digits: 255 gives "pictavan_000000ff".
QString NewHandleToken() {
    return QStringLiteral("pictavan_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The path of the Request object for our name ":1.42" and a token: ".../request/1_42/TOKEN".
QString ExpectedRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

}  // namespace

bool MeansNotOffered(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        // Installed but unable to start (a portal without any backend, say).
        return error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
    }
}

PortalRequest::PortalRequest(const QDBusConnection& bus, Done done) : bus_(bus), done_(std::move(done)) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this,
            [this] { Finish({PortalAnswer::Outcome::NoAnswer, {}, QStringLiteral("no answer in time")}); });
}

void PortalRequest::Start(const QDBusConnection& bus, const QString& interface, const QString& method,
                          QVariantList arguments, int timeoutMs, Done done) {
    auto* request = new PortalRequest(bus, std::move(done));
    if (!bus.isConnected()) {
        // Deferred to the event loop, so that `done` does not run before Start has returned.
        QTimer::singleShot(0, request, [request] {
            request->Finish({PortalAnswer::Outcome::NoPortal, {}, QStringLiteral("no session bus")});
        });
        return;
    }
    const QString token = NewHandleToken();
    // The options map is taken off the end, given the token and put back. A caller with other
    // arguments must therefore pass a map last, even an empty one, or its last argument is lost.
    QVariantMap options = arguments.isEmpty() ? QVariantMap{} : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    // Listening begins before the call is sent: a Response that follows closely on the reply could
    // be missed if the subscription waited for that reply.
    request->Watch(ExpectedRequestPath(bus, token));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    call.setArguments(arguments);
    request->timeout_.start(timeoutMs);
    request->bus_.callWithCallback(call, request, SLOT(OnCallReply(QDBusMessage)),
                                   SLOT(OnCallError(QDBusError, QDBusMessage)), timeoutMs);
}

void PortalRequest::Watch(const QString& path) {
    Unwatch();
    watchedPath_ = path;
    bus_.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap)));
}

void PortalRequest::Unwatch() {
    if (watchedPath_.isEmpty()) return;
    bus_.disconnect(kPortalService, watchedPath_, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(OnResponse(uint, QVariantMap)));
    watchedPath_.clear();
}

void PortalRequest::OnCallReply(const QDBusMessage& reply) {
    // Older portals choose another path than the one derived from the token.
    const auto path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // A reply that comes after Finish must not subscribe again. Watch drops the former path first,
    // so one path is listened on at a time.
    if (!finished_ && !path.isEmpty() && path != watchedPath_) Watch(path);
}

void PortalRequest::OnCallError(const QDBusError& error, const QDBusMessage&) {
    Finish({MeansNotOffered(error) ? PortalAnswer::Outcome::NoPortal : PortalAnswer::Outcome::Failed, {},
            error.name() + QStringLiteral(": ") + error.message()});
}

void PortalRequest::OnResponse(uint response, const QVariantMap& results) {
    switch (response) {
    case 0: Finish({PortalAnswer::Outcome::Granted, results, {}}); break;
    case 1: Finish({PortalAnswer::Outcome::Cancelled, results, QStringLiteral("cancelled")}); break;
    default: Finish({PortalAnswer::Outcome::Failed, results, QStringLiteral("response %1").arg(response)}); break;
    }
}

// The timer and the D-Bus call share the same time limit, so both may report; the flag lets only
// the first through. The callback is called unchecked and must not be empty. Deletion is deferred
// because a slot of this object may still be running.
void PortalRequest::Finish(PortalAnswer answer) {
    if (finished_) return;
    finished_ = true;
    timeout_.stop();
    Unwatch();
    Done done = std::move(done_);
    deleteLater();
    done(answer);
}
