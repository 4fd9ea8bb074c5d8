#include "portal_session.h"

#include "portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>

PortalSession::PortalSession(QDBusConnection bus, QString interface, int timeoutMs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), interface_(std::move(interface)), timeoutMs_(timeoutMs) {}

PortalSession::~PortalSession() { Close(); }

void PortalSession::Close() {
    ++round_;
    if (handle_.isEmpty()) return;
    bus_.asyncCall(QDBusMessage::createMethodCall(kPortalService, handle_, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    handle_.clear();
}

void PortalSession::Call(const QString& method, const QVariantList& arguments, Granted granted, Failed failed) {
    Call(method, arguments,
         [method, granted = std::move(granted), failed = std::move(failed)](const PortalAnswer& answer) {
             if (answer.outcome == PortalAnswer::Outcome::Granted) {
                 granted(answer.results);
             } else {
                 failed(method + QStringLiteral(": ") + answer.detail,
                        answer.outcome == PortalAnswer::Outcome::Cancelled);
             }
         });
}

void PortalSession::Call(const QString& method, const QVariantList& arguments,
                         std::function<void(const PortalAnswer&)> answered) {
    PortalRequest::Start(bus_, interface_, method, arguments, timeoutMs_,
                         [self = QPointer(this), round = round_, answered = std::move(answered)](const PortalAnswer& answer) {
                             if (!self || !self->IsCurrent(round)) return;
                             answered(answer);
                         });
}

// Portals before 1.17 send the handle as a string, later ones as an object path.
bool PortalSession::TakeHandle(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    handle_ = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    return !handle_.isEmpty();
}

QDBusObjectPath PortalSession::HandlePath() const { return QDBusObjectPath(handle_); }
