#include "sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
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

// A message: the magic, the payload's length and the type, both in the host's byte order,
// then the payload.
QByteArray Message(std::uint32_t type, const QByteArray& payload) {
    QByteArray message(kMagic, kMagicLength);
    const std::uint32_t header[2] = {std::uint32_t(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    return message + payload;
}

}  // namespace

std::optional<QByteArray> SwayRequest(std::uint32_t type, const QByteArray& payload) {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) return std::nullopt;
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Fd() < 0 || !Connect(socket, path) || !SendAll(socket, Message(type, payload))) return std::nullopt;
    const std::optional<QByteArray> header = ReceiveExactly(socket, kMagicLength + 2 * sizeof(std::uint32_t));
    if (!header || !header->startsWith(kMagic)) return std::nullopt;
    std::uint32_t fields[2];
    std::memcpy(fields, header->constData() + kMagicLength, sizeof fields);
    if (fields[1] != type) return std::nullopt;
    return ReceiveExactly(socket, fields[0]);
}
