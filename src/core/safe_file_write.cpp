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
    explicit TemporaryFile(const std::string& target) : path_(HiddenNameBeside(target)) {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) path_.clear();
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Made() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Closing is where some file systems report a failed write. Returns 0 or errno.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }
    // Called once the file carries the real name: nothing left to remove.
    void Keep() { path_.clear(); }

private:
    // ".<name>.XXXXXX" in the target's folder: on the same file system, so the rename is one
    // step, and hidden from anything that lists the folder meanwhile.
    static std::string HiddenNameBeside(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        return target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
    }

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

WriteResult WriteAll(int fd, std::string_view bytes, const WriteFunction& write) {
    WriteResult result;
    while (result.written < bytes.size()) {
        const std::string_view rest = bytes.substr(result.written);
        const ssize_t n = write ? write(fd, rest.data(), rest.size()) : ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result.errorNumber = n < 0 ? errno : EIO;
            break;
        }
        result.written += static_cast<std::size_t>(n);
    }
    return result;
}

std::optional<ReplaceFailure> ReplaceFile(const std::string& path, std::string_view bytes,
                                          const ReplaceOptions& options) {
    using Step = ReplaceFailure::Step;
    TemporaryFile temporary(path);
    if (!temporary.Made()) return ReplaceFailure{Step::Create, errno};
    if (::fchmod(temporary.Descriptor(), options.mode.value_or(ModeFor(path))) != 0)
        return ReplaceFailure{Step::Create, errno};
    if (const WriteResult written = WriteAll(temporary.Descriptor(), bytes, options.write); written.errorNumber)
        return ReplaceFailure{Step::Write, written.errorNumber};
    if (::fsync(temporary.Descriptor()) != 0) return ReplaceFailure{Step::Write, errno};
    if (const int error = temporary.Close()) return ReplaceFailure{Step::Write, error};
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0) return ReplaceFailure{Step::Rename, errno};
    temporary.Keep();
    SyncFolderOf(path);
    return std::nullopt;
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, const WriteFunction& write) {
    const std::optional<ReplaceFailure> failure = ReplaceFile(path, bytes, {.mode = std::nullopt, .write = write});
    if (!failure) return;
    if (failure->step == ReplaceFailure::Step::Write) throw StreamWriteError();
    throw FileCreateError(path, failure->errorNumber);
}
