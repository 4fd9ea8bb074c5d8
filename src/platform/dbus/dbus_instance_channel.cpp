#include "dbus_instance_channel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// Long enough for a program busy saving a large shot to answer.
constexpr int kAnswerTimeoutMs = 10000;

// The object served on the bus; its one scriptable slot is the method.
class ShotService : public QObject {
    Q_OBJECT
public:
    explicit ShotService(IInstanceChannel::ShotRequestHandler onShotRequest)
        : onShotRequest_(std::move(onShotRequest)) {}

public slots:
    Q_SCRIPTABLE bool Shot() { return onShotRequest_ && onShotRequest_(); }

private:
    IInstanceChannel::ShotRequestHandler onShotRequest_;
};

}  // namespace

QString InstanceObjectPath(const QString& applicationId) {
    return "/" + QString(applicationId).replace('.', '/');
}

DBusInstanceChannel::DBusInstanceChannel(QString applicationId) : applicationId_(std::move(applicationId)) {}

DBusInstanceChannel::~DBusInstanceChannel() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (service_ && bus.isConnected()) {
        bus.unregisterObject(InstanceObjectPath(applicationId_));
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

void DBusInstanceChannel::Claim(const std::string&) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (service_ || !bus.isConnected() || bus.interface() == nullptr) return;
    // The method is in place before the name is owned, so no request finds the name without it.
    auto service = std::make_unique<ShotService>([this] { return onShotRequest_ && onShotRequest_(); });
    if (!bus.registerObject(InstanceObjectPath(applicationId_), applicationId_, service.get(),
                            QDBusConnection::ExportScriptableSlots))
        return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        applicationId_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        service_ = std::move(service);
        return;
    }
    bus.unregisterObject(InstanceObjectPath(applicationId_));
}

ShotRequestOutcome RequestShotOverDBus(const QString& applicationId) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return ShotRequestOutcome::NoChannel;
    QDBusMessage call =
        QDBusMessage::createMethodCall(applicationId, InstanceObjectPath(applicationId), applicationId, "Shot");
    call.setAutoStartService(false);  // asking must never start a program
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return reply.arguments().value(0).toBool() ? ShotRequestOutcome::Accepted : ShotRequestOutcome::Refused;
    }
    const QString error = reply.errorName();
    if (error == "org.freedesktop.DBus.Error.ServiceUnknown" || error == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return ShotRequestOutcome::NoInstance;
    return ShotRequestOutcome::Failed;
}

#include "dbus_instance_channel.moc"
