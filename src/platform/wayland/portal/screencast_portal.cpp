#include "screencast_portal.h"

#include "portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// One session at a time: a fixed token names its object path.
const QString kSessionToken = QStringLiteral("pictavan_cast");

enum SourceType : uint { kMonitor = 1 };
enum CursorMode : uint { kCursorHidden = 1, kCursorEmbedded = 2 };
enum PersistMode : uint { kPersistUntilRevoked = 2 };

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
    if (auto position = readPair("position")) stream.position = QPoint(position->first, position->second);
    if (auto size = readPair("size")) stream.size = QSize(size->first, size->second);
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
    : QObject(parent), session_(std::move(bus), kInterface, timeoutMs, this) {}

ScreenCastPortal::~ScreenCastPortal() { Close(); }

void ScreenCastPortal::Open(const Request& request, Opened opened) {
    Close();
    opened_ = std::move(opened);
    const QVariantMap options{{QStringLiteral("session_handle_token"), kSessionToken}};
    Call(QStringLiteral("CreateSession"), {options}, [this, request](const QVariantMap& results) {
        if (!session_.TakeHandle(results)) {
            Conclude(Failed(QStringLiteral("CreateSession: no session handle")));
            return;
        }
        SelectSources(request);
    });
}

void ScreenCastPortal::Close() {
    WatchClosed(false);
    session_.Close();
    opened_ = nullptr;
}

void ScreenCastPortal::WatchClosed(bool watch) {
    const QString session = QStringLiteral("org.freedesktop.portal.Session");
    if (!watchedHandle_.isEmpty())
        session_.Bus().disconnect(kPortalService, watchedHandle_, session, QStringLiteral("Closed"), this,
                                  SLOT(OnSessionClosed()));
    watchedHandle_ = watch ? session_.Handle() : QString();
    if (!watchedHandle_.isEmpty())
        session_.Bus().connect(kPortalService, watchedHandle_, session, QStringLiteral("Closed"), this,
                               SLOT(OnSessionClosed()));
}

void ScreenCastPortal::OnSessionClosed() {
    WatchClosed(false);
    session_.Close();
    emit Closed();
}

void ScreenCastPortal::Call(const QString& method, const QVariantList& arguments, PortalSession::Granted granted) {
    session_.Call(method, arguments, std::move(granted),
                  [this](const QString& detail, bool cancelled) { Conclude(Failed(detail, cancelled)); });
}

void ScreenCastPortal::SelectSources(const Request& request) {
    QVariantMap options{{QStringLiteral("types"), uint(kMonitor)},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("cursor_mode"), uint(request.includePointer ? kCursorEmbedded : kCursorHidden)},
                        {QStringLiteral("persist_mode"), uint(kPersistUntilRevoked)}};
    if (!request.restoreToken.isEmpty()) options.insert(QStringLiteral("restore_token"), request.restoreToken);
    const QVariantList arguments{QVariant::fromValue(session_.HandlePath()), options};
    Call(QStringLiteral("SelectSources"), arguments, [this](const QVariantMap&) { Start(); });
}

void ScreenCastPortal::Start() {
    const QVariantList arguments{QVariant::fromValue(session_.HandlePath()), QString(), QVariantMap{}};
    Call(QStringLiteral("Start"), arguments, [this](const QVariantMap& results) {
        Stream stream;
        if (!ReadFirstStream(results, stream)) {
            Conclude(Failed(QStringLiteral("Start: no stream")));
            return;
        }
        stream.restoreToken = results.value(QStringLiteral("restore_token")).toString();
        OpenPipeWireRemote(stream);
    });
}

// Answers at once, not through a Request object.
void ScreenCastPortal::OpenPipeWireRemote(Stream stream) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(session_.HandlePath()) << QVariantMap{};
    auto* watcher = new QDBusPendingCallWatcher(session_.Bus().asyncCall(call, session_.TimeoutMs()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, round = session_.Round(), stream](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                if (!session_.IsCurrent(round)) return;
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
    else WatchClosed(true);
    if (opened) {
        opened(std::move(stream));
    } else if (stream.pipeWireFd >= 0) {
        ::close(stream.pipeWireFd);
    }
}
