#include "screenshot_portal.h"

#include "portal_file.h"
#include "portal_request.h"

#include <QDateTime>
#include <QDebug>
#include <QUrl>

ScreenshotPortal::ScreenshotPortal(int timeoutMs) : timeoutMs_(timeoutMs) {}

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

namespace {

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

void ScreenshotPortal::Take(Done done, bool userPicks) {
    const QDateTime callStarted = QDateTime::currentDateTime();
    const QVariantMap options{{QStringLiteral("interactive"), userPicks}};
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    PortalRequest::Start(*bus_, QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"),
                         {QString(), options}, timeoutMs_,
                         [done = std::move(done), callStarted](const PortalAnswer& answer) {
                             done(PictureOf(answer, callStarted));
                         });
}
