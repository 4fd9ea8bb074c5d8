#include "autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kEntryName[] = "orvik-pictavan.desktop";

std::string SystemReason(int errorNumber) { return std::strerror(errorNumber); }

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string ConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    return HomeFolder() + "/.config";
}

// Inside a quoted Exec argument these four must carry a backslash.
bool NeedsQuoteEscape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

// The path as one double-quoted argument; a literal percent is doubled so that no launcher
// reads it as a field code.
std::string QuotedArgument(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (NeedsQuoteEscape(c)) {
            quoted += '\\';
        }
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

// The escapes of a string value, applied to the whole line after quoting: a backslash from
// the quoting is written as two.
std::string StringValueEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

std::string EntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvik Pictavan\n"
           "Exec=" + DesktopExecValue(programPath) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Creates the folder and any missing parents, private to the user as configuration folders
// should be.
void MakeFolders(const std::filesystem::path& folder, const std::filesystem::path& entry) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        struct stat info{};
        if (stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                throw AutostartError(entry, SystemReason(ENOTDIR));
            }
            continue;
        }
        if (mkdir(partial.c_str(), 0700) != 0) {
            throw AutostartError(entry, SystemReason(errno));
        }
    }
}

// Returns 0, or the error number of the first step that failed; the descriptor is closed
// either way.
int WriteAndClose(int fd, const std::string& text) {
    int error = 0;
    std::size_t done = 0;
    while (error == 0 && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

// Writes a hidden temporary file beside the entry, flushes it to the disk and renames it over
// the entry; on any failure the temporary file goes and the old entry stays.
void ReplaceFile(const std::filesystem::path& entry, const std::string& text) {
    std::string temporary = (entry.parent_path() / ("." + entry.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw AutostartError(entry, SystemReason(errno));
    }
    int error = WriteAndClose(fd, text);
    if (error == 0 && rename(temporary.c_str(), entry.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary.c_str());
        throw AutostartError(entry, SystemReason(error));
    }
}

}  // namespace

AutostartError::AutostartError(const std::filesystem::path& file, const std::string& reason)
    : std::runtime_error("Cannot write autostart entry \"" + file.string() + "\". " + reason) {}

std::string AutostartEntryPath() { return ConfigFolder() + "/autostart/" + kEntryName; }

std::string DesktopExecValue(const std::string& programPath) {
    return StringValueEscaped(QuotedArgument(programPath));
}

void WriteAutostartEntry(const std::string& programPath) {
    const std::filesystem::path entry = AutostartEntryPath();
    MakeFolders(entry.parent_path(), entry);
    ReplaceFile(entry, EntryText(programPath));
}

void RemoveAutostartEntry() { unlink(AutostartEntryPath().c_str()); }
