#include "dbus_instance_channel.h"

#include "platform/shot_request/shot_request.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// A refused second start asks the running instance to come forward; the answer is awaited
// no longer than this.
constexpr int kForwardTimeoutMs = 2000;
const char* const kForwardMethod = "ComeForward";

// The object served on the bus; its scriptable slots are the method the --shot command calls
// (kShotMethod) and the one a refused second start calls (kForwardMethod).
class ShotService : public QObject {
    Q_OBJECT
public:
    ShotService(IInstanceChannel::ShotRequestHandler onShotRequest, IInstanceChannel::ForwardRequestHandler onForward)
        : onShotRequest_(std::move(onShotRequest)), onForward_(std::move(onForward)) {}

public slots:
    Q_SCRIPTABLE bool Shot() { return onShotRequest_ && onShotRequest_(); }
    Q_SCRIPTABLE void ComeForward() {
        if (onForward_) onForward_();
    }

private:
    IInstanceChannel::ShotRequestHandler onShotRequest_;
    IInstanceChannel::ForwardRequestHandler onForward_;
};

QString ObjectPath(const QString& applicationId) {
    return QString::fromStdString(InstanceObjectPath(applicationId.toStdString()));
}

}  // namespace

DBusInstanceChannel::DBusInstanceChannel(QString applicationId) : applicationId_(std::move(applicationId)) {}

DBusInstanceChannel::~DBusInstanceChannel() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (service_ && bus.isConnected()) {
        bus.unregisterObject(ObjectPath(applicationId_));
        bus.unregisterService(applicationId_);
    }
}

bool DBusInstanceChannel::OtherInstanceRuns(const std::string&) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(applicationId_);
    return owner.isValid() && owner.value() != bus.baseService();
}

void DBusInstanceChannel::ServeShotRequests(ShotRequestHandler onShotRequest) {
    onShotRequest_ = std::move(onShotRequest);
}

void DBusInstanceChannel::ServeForwardRequests(ForwardRequestHandler onForwardRequest) {
    onForwardRequest_ = std::move(onForwardRequest);
}

bool DBusInstanceChannel::AskRunningInstanceForward() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(applicationId_, ObjectPath(applicationId_), applicationId_, kForwardMethod);
    return bus.call(call, QDBus::Block, kForwardTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void DBusInstanceChannel::Claim(const std::string&) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (service_ || !bus.isConnected() || bus.interface() == nullptr) return;
    // The method is in place before the name is owned, so no request finds the name without it.
    auto service = std::make_unique<ShotService>([this] { return onShotRequest_ && onShotRequest_(); },
                                                 [this] {
                                                     if (onForwardRequest_) onForwardRequest_();
                                                 });
    if (!bus.registerObject(ObjectPath(applicationId_), applicationId_, service.get(),
                            QDBusConnection::ExportScriptableSlots))
        return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        applicationId_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        service_ = std::move(service);
        return;
    }
    bus.unregisterObject(ObjectPath(applicationId_));
}

#include "dbus_instance_channel.moc"
