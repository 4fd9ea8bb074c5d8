#include "safe_file_write.h"

#include "errors.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>  // mkostemp
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file until it takes the real name: closed and removed on every way out.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target) : path_(target + ".XXXXXX") {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) throw FileCreateError(target, errno);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Closing is where some file systems report a failed write.
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw StreamWriteError();
    }
    // Called once the file carries the real name: nothing left to remove.
    void Keep() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

// The process's umask, read without changing it (umask(2) can only set it, and setting it
// even for a moment would affect files other threads create meanwhile).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "Umask:") {
            std::string octal;
            status >> octal;
            return static_cast<mode_t>(std::strtoul(octal.c_str(), nullptr, 8));
        }
    }
    return 022;
}

mode_t ModeFor(const std::string& path) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

void WriteAll(int fd, std::string_view bytes, const WriteFunction& write) {
    while (!bytes.empty()) {
        const ssize_t n = write ? write(fd, bytes.data(), bytes.size()) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw StreamWriteError();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Makes the rename itself durable. Best effort: the new file is in place already.
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::string_view bytes, const WriteFunction& write) {
    TemporaryFile temporary(path);
    if (::fchmod(temporary.Descriptor(), ModeFor(path)) != 0) throw FileCreateError(path, errno);
    WriteAll(temporary.Descriptor(), bytes, write);
    if (::fsync(temporary.Descriptor()) != 0) throw StreamWriteError();
    temporary.Close();
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0) throw FileCreateError(path, errno);
    temporary.Keep();
    SyncFolderOf(path);
}
