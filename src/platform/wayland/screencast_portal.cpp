#include "screencast_portal.h"

#include "portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// One session at a time: a fixed token names its object path.
const QString kSessionToken = QStringLiteral("pictavan_cast");

enum SourceType : uint { kMonitor = 1 };
enum CursorMode : uint { kCursorHidden = 1, kCursorEmbedded = 2 };
enum PersistMode : uint { kPersistUntilRevoked = 2 };

// Portals before 1.17 send the session handle as a string, later ones as an object path.
QString SessionHandleOf(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.canConvert<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

// The first stream of Start's answer, a(ua{sv}): its node and, where given, the monitor's
// place and size. False when the answer has no stream.
bool ReadFirstStream(const QVariantMap& results, ScreenCastPortal::Stream& stream) {
    const QVariant value = results.value(QStringLiteral("streams"));
    if (!value.canConvert<QDBusArgument>()) return false;
    const QDBusArgument streams = value.value<QDBusArgument>();
    streams.beginArray();
    if (streams.atEnd()) return false;
    QVariantMap properties;
    streams.beginStructure();
    streams >> stream.nodeId >> properties;
    streams.endStructure();
    auto readPair = [&properties](const char* key) -> std::optional<std::pair<int, int>> {
        const QVariant pair = properties.value(QLatin1String(key));
        if (!pair.canConvert<QDBusArgument>()) return std::nullopt;
        int first = 0, second = 0;
        const QDBusArgument argument = pair.value<QDBusArgument>();
        argument.beginStructure();
        argument >> first >> second;
        argument.endStructure();
        return std::pair{first, second};
    };
    if (auto position = readPair("position")) stream.position = {position->first, position->second};
    if (auto size = readPair("size")) stream.size = {size->first, size->second};
    return true;
}

ScreenCastPortal::Stream Failed(const QString& failure, bool refused = false) {
    ScreenCastPortal::Stream stream;
    stream.failure = failure;
    stream.refused = refused;
    return stream;
}

}  // namespace

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus, int timeoutMs, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

ScreenCastPortal::~ScreenCastPortal() { Close(); }

void ScreenCastPortal::Open(const Request& request, Opened opened) {
    Close();
    opened_ = std::move(opened);
    const unsigned attempt = attempt_;
    const QVariantMap options{{QStringLiteral("session_handle_token"), kSessionToken}};
    Call(attempt, QStringLiteral("CreateSession"), {options}, [this, attempt, request](const QVariantMap& results) {
        sessionHandle_ = SessionHandleOf(results);
        if (sessionHandle_.isEmpty()) {
            Conclude(Failed(QStringLiteral("CreateSession: no session handle")));
            return;
        }
        SelectSources(attempt, request);
    });
}

void ScreenCastPortal::Close() {
    ++attempt_;
    if (!sessionHandle_.isEmpty()) {
        bus_.asyncCall(QDBusMessage::createMethodCall(kPortalService, sessionHandle_,
                                                      QStringLiteral("org.freedesktop.portal.Session"),
                                                      QStringLiteral("Close")));
        sessionHandle_.clear();
    }
    opened_ = nullptr;
}

void ScreenCastPortal::Call(unsigned attempt, const QString& method, const QVariantList& arguments,
                            std::function<void(const QVariantMap&)> granted) {
    PortalRequest::Start(bus_, kInterface, method, arguments, timeoutMs_,
                         [self = QPointer(this), attempt, method, granted = std::move(granted)](
                             const PortalAnswer& answer) {
                             if (!self || !self->Current(attempt)) return;
                             if (answer.outcome != PortalAnswer::Outcome::Granted) {
                                 self->Conclude(Failed(method + QStringLiteral(": ") + answer.detail,
                                                       answer.outcome == PortalAnswer::Outcome::Cancelled));
                                 return;
                             }
                             granted(answer.results);
                         });
}

void ScreenCastPortal::SelectSources(unsigned attempt, const Request& request) {
    QVariantMap options{{QStringLiteral("types"), uint(kMonitor)},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("cursor_mode"), uint(request.includePointer ? kCursorEmbedded : kCursorHidden)},
                        {QStringLiteral("persist_mode"), uint(kPersistUntilRevoked)}};
    if (!request.restoreToken.isEmpty()) options.insert(QStringLiteral("restore_token"), request.restoreToken);
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionHandle_)), options};
    Call(attempt, QStringLiteral("SelectSources"), arguments, [this, attempt](const QVariantMap&) { Start(attempt); });
}

void ScreenCastPortal::Start(unsigned attempt) {
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionHandle_)), QString(), QVariantMap{}};
    Call(attempt, QStringLiteral("Start"), arguments, [this, attempt](const QVariantMap& results) {
        Stream stream;
        if (!ReadFirstStream(results, stream)) {
            Conclude(Failed(QStringLiteral("Start: no stream")));
            return;
        }
        stream.restoreToken = results.value(QStringLiteral("restore_token")).toString();
        OpenPipeWireRemote(attempt, stream);
    });
}

void ScreenCastPortal::OpenPipeWireRemote(unsigned attempt, Stream stream) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(sessionHandle_)) << QVariantMap{};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt, stream](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                if (!Current(attempt)) return;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                if (reply.isError()) {
                    Conclude(Failed(QStringLiteral("OpenPipeWireRemote: ") + reply.error().message()));
                    return;
                }
                // The descriptor closes with the reply; the receiver gets its own copy.
                stream.pipeWireFd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                if (stream.pipeWireFd < 0) {
                    Conclude(Failed(QStringLiteral("OpenPipeWireRemote: no descriptor")));
                    return;
                }
                Conclude(stream);
            });
}

void ScreenCastPortal::Conclude(Stream stream) {
    Opened opened = std::move(opened_);
    opened_ = nullptr;
    if (!stream.failure.isEmpty()) Close();  // ends a half-made session
    if (opened) {
        opened(std::move(stream));
    } else if (stream.pipeWireFd >= 0) {
        ::close(stream.pipeWireFd);
    }
}
