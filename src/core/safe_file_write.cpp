#include "safe_file_write.h"

#include "errors.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>  // mkostemp
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The random part mkostemp puts in a temporary file's name: six letters or digits.
constexpr std::size_t kRandomLength = 6;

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

struct FolderAndName {
    std::string folder;  // "." or ends without a "/" unless it is "/"
    std::string name;
};

FolderAndName SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether `candidate` is a name TemporaryFile gives the temporary files of `name`:
// ".<name>." and the random part.
bool IsTemporaryNameOf(std::string_view candidate, const std::string& name) {
    const std::string prefix = "." + name + ".";
    if (candidate.size() != prefix.size() + kRandomLength || !candidate.starts_with(prefix)) return false;
    for (const char c : candidate.substr(prefix.size()))
        if (!IsAsciiLetterOrDigit(c)) return false;
    return true;
}

// Makes the rename itself durable. Best effort: the new file is in place already.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(SplitPath(path).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void RemoveLeftoverTemporaries(const std::string& path) {
    const auto [folder, name] = SplitPath(path);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    // The listing owns folderFd from here on.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folderFd), ::closedir);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!IsTemporaryNameOf(entry->d_name, name)) continue;
        // Only what mkostemp makes: a plain file (never a link followed), and our own.
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
}
