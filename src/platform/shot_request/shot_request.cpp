#include "shot_request.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Long enough for a program busy saving a large shot to answer.
constexpr int kAnswerTimeoutMs = 10000;

struct ConnectionClose {
    void operator()(DBusConnection* bus) const {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

class Error {
public:
    Error() { dbus_error_init(&error_); }
    ~Error() { dbus_error_free(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    DBusError* get() { return &error_; }
    bool Is(const char* name) const { return dbus_error_has_name(&error_, name); }

private:
    DBusError error_;
};

// A connection of our own, so that closing it leaves nothing shared behind.
Connection SessionBus() {
    Error error;
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, error.get());
    if (bus) dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return Connection(bus);
}

ShotRequestOutcome OutcomeOfReply(DBusMessage* reply) {
    Error error;
    dbus_bool_t accepted = FALSE;
    if (!dbus_message_get_args(reply, error.get(), DBUS_TYPE_BOOLEAN, &accepted, DBUS_TYPE_INVALID))
        return ShotRequestOutcome::Failed;
    return accepted ? ShotRequestOutcome::Accepted : ShotRequestOutcome::Refused;
}

}  // namespace

std::string InstanceObjectPath(const std::string& applicationId) {
    std::string path = "/" + applicationId;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

ShotRequestOutcome RequestShotOverDBus(const std::string& applicationId) {
    const Connection bus = SessionBus();
    if (!bus) return ShotRequestOutcome::NoChannel;
    const std::string path = InstanceObjectPath(applicationId);
    const Message call(
        dbus_message_new_method_call(applicationId.c_str(), path.c_str(), applicationId.c_str(), kShotMethod));
    if (!call) return ShotRequestOutcome::Failed;
    dbus_message_set_auto_start(call.get(), FALSE);  // asking must never start a program

    Error error;
    const Message reply(
        dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kAnswerTimeoutMs, error.get()));
    if (reply) return OutcomeOfReply(reply.get());
    if (error.Is(DBUS_ERROR_SERVICE_UNKNOWN) || error.Is(DBUS_ERROR_NAME_HAS_NO_OWNER))
        return ShotRequestOutcome::NoInstance;
    return ShotRequestOutcome::Failed;
}
