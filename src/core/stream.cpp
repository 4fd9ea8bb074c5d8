/*
 * Puts a file descriptor and a growing byte vector behind one Write call; WriteBuffer turns a
 * count that falls short into StreamWriteError.
 */
#include "stream.h"

#include "errors.h"
#include "safe_file_write.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void TStream::WriteBuffer(const void* data, std::size_t count) {
    if (Write(data, count) != count) throw StreamWriteError();
}

TFileStream::TFileStream(const std::string& path, Mode mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == Mode::CreateNew ? O_EXCL : O_TRUNC;
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) throw FileCreateError(path, errno);
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Write(const void* data, std::size_t count) {
    // The error number in the result is dropped here, so a caller sees a failed write only as a
    // smaller count.
    return WriteAll(fd_, {static_cast<const char*>(data), count}).written;
}

std::size_t TMemoryStream::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return count;
}
