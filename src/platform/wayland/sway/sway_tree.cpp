#include "sway_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
constexpr std::uint32_t kGetTree = 4;
constexpr int kAnswerTimeoutMs = 2000;

// A socket closed with its owner.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

bool Connect(const Socket& socket, const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path);
    return ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool SendAll(const Socket& socket, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t count = ::send(socket.Fd(), data.constData() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += count;
    }
    return true;
}

// Reads exactly `length` bytes; a sway that stops answering is not waited for long.
std::optional<QByteArray> ReceiveExactly(const Socket& socket, std::size_t length) {
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    std::size_t received = 0;
    while (received < length) {
        pollfd ready{socket.Fd(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, kAnswerTimeoutMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        const ssize_t count = ::recv(socket.Fd(), data.data() + received, length - received, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        received += std::size_t(count);
    }
    return data;
}

// A message: the magic, the payload's length and the type, both in the host's byte order.
QByteArray Message(std::uint32_t type) {
    QByteArray message(kMagic, kMagicLength);
    const std::uint32_t header[2] = {0, type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    return message;
}

QRect RectOf(const QJsonValue& value) {
    const QJsonObject rect = value.toObject();
    return {rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
            rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

std::optional<QJsonObject> FocusedNode(const QJsonObject& node) {
    if (node.value(QStringLiteral("focused")).toBool()) return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (auto focused = FocusedNode(child.toObject())) return focused;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> SwayLayoutTree() {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) return std::nullopt;
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Fd() < 0 || !Connect(socket, path) || !SendAll(socket, Message(kGetTree))) return std::nullopt;
    const std::optional<QByteArray> header = ReceiveExactly(socket, kMagicLength + 2 * sizeof(std::uint32_t));
    if (!header || !header->startsWith(kMagic)) return std::nullopt;
    std::uint32_t fields[2];
    std::memcpy(fields, header->constData() + kMagicLength, sizeof fields);
    if (fields[1] != kGetTree) return std::nullopt;
    return ReceiveExactly(socket, fields[0]);
}

std::optional<QRect> FocusedWindowFrame(const QByteArray& treeJson) {
    const std::optional<QJsonObject> focused = FocusedNode(QJsonDocument::fromJson(treeJson).object());
    if (!focused) return std::nullopt;
    const QString type = focused->value(QStringLiteral("type")).toString();
    if (type != QStringLiteral("con") && type != QStringLiteral("floating_con")) return std::nullopt;
    // As in i3, a node's rect leaves out its title bar, which deco_rect measures.
    QRect frame = RectOf(focused->value(QStringLiteral("rect")));
    frame.setTop(frame.top() - RectOf(focused->value(QStringLiteral("deco_rect"))).height());
    return frame;
}
