#include "screenshot_portal.h"

#include "portal_file.h"
#include "portal_request.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDebug>
#include <QUrl>

ScreenshotPortal::ScreenshotPortal(int timeoutMs) : timeoutMs_(timeoutMs) {}

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// The offer is a property read: a portal that does not answer soon offers nothing more.
constexpr int kOfferTimeoutMs = 2000;

DesktopPicture Failure(const QString& message, const QString& detail) {
    qWarning().noquote() << "Screenshot portal:" << detail;
    return {{}, message};
}

DesktopPicture PictureOf(const PortalAnswer& answer, const QDateTime& callStarted) {
    using Outcome = PortalAnswer::Outcome;
    switch (answer.outcome) {
    case Outcome::NoPortal: return Failure(portal_messages::kNoPortal, answer.detail);
    case Outcome::Cancelled: return Failure(portal_messages::kRefused, answer.detail);
    case Outcome::NoAnswer: return Failure(portal_messages::kNoAnswer, answer.detail);
    case Outcome::Failed: return Failure(portal_messages::kFailed, answer.detail);
    case Outcome::Granted: break;
    }
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    if (uri.isEmpty()) return Failure(portal_messages::kFailed, QStringLiteral("an answer without a uri"));
    PortalPicture picture = TakePortalPicture(uri, callStarted);
    if (picture.image.isNull()) return Failure(portal_messages::kFailed, picture.error);
    return {std::move(picture.image), {}};
}

}  // namespace

QVariantMap ScreenshotOptions(bool window, const ScreenshotOffer& offer) {
    const bool targets = window && offer.version >= 3;
    if (targets && (offer.availableTargets & kTargetActiveWindow))
        return {{QStringLiteral("interactive"), false}, {QStringLiteral("target"), uint(kTargetActiveWindow)}};
    if (targets && (offer.availableTargets & kTargetWindow))
        return {{QStringLiteral("interactive"), true}, {QStringLiteral("target"), uint(kTargetWindow)}};
    return {{QStringLiteral("interactive"), window}};
}

void ScreenshotPortal::Take(Done done, bool window) {
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    if (window && !offer_) {
        AskOffer([this, done = std::move(done)]() mutable { Call(ScreenshotOptions(true, *offer_), std::move(done)); });
        return;
    }
    Call(ScreenshotOptions(window, offer_.value_or(ScreenshotOffer{})), std::move(done));
}

void ScreenshotPortal::AskOffer(std::function<void()> then) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << kInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, kOfferTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, then = std::move(then)] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        ScreenshotOffer offer;
        if (reply.isError()) {
            qInfo().noquote() << "Screenshot portal: no version known:" << reply.error().message();
        } else {
            offer.version = reply.value().value(QStringLiteral("version")).toUInt();
            offer.availableTargets = reply.value().value(QStringLiteral("AvailableTargets")).toUInt();
        }
        offer_ = offer;
        then();
    });
}

void ScreenshotPortal::Call(const QVariantMap& options, Done done) {
    const QDateTime callStarted = QDateTime::currentDateTime();
    PortalRequest::Start(*bus_, kInterface, QStringLiteral("Screenshot"), {QString(), options}, timeoutMs_,
                         [done = std::move(done), callStarted](const PortalAnswer& answer) {
                             done(PictureOf(answer, callStarted));
                         });
}
