/*
 * Loads a settings file into a TIniDocument when constructed, serves reads and edits from that
 * copy, and replaces the file only if an edit changed the text. A failed load is remembered in
 * readError_: reads then give their defaults, and saving a change is refused.
 */
#include "ini_file.h"

#include "core/errors.h"
#include "core/safe_file_write.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file, or the errno of the failed read.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return error;
}

// Replacing a symbolic link by renaming over it would cut the link; replace its target.
std::string FileToReplace(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    // A link whose target is missing cannot be resolved, so the link's own path is used.
    return error ? path : target.string();
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    struct stat info {};
    // stat follows links, so a link to a regular file counts as existing, while a folder does not.
    exists_ = ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (!exists_) return;
    std::string bytes;
    readError_ = ReadWholeFile(path_, bytes);
    if (readError_ == 0) document_ = TIniDocument(bytes);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return document_.ReadString(section, key, defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (document_.WriteString(section, key, value)) modified_ = true;
}

void TIniFile::UpdateFile() {
    if (!modified_) return;
    if (readError_ != 0) throw FileCreateError(path_, readError_);
    ReplaceFileContents(FileToReplace(path_), document_.Text());
    // Reached only when the replacement did not throw; after a failure the change stays pending
    // and a later call tries again.
    modified_ = false;
    exists_ = true;
}

void RemoveInterruptedWrites(const std::string& path) { RemoveLeftoverTemporaries(FileToReplace(path)); }
