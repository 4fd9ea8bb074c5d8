#include "autostart.h"

#include "core/safe_file_write.h"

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
    // Readable by the session's launcher whatever the umask; a crash leaves the old entry or
    // the new one, never half of one.
    if (const auto failure = ReplaceFile(entry, EntryText(programPath), {.mode = 0644, .write = {}}))
        throw AutostartError(entry, SystemReason(failure->errorNumber));
}

void RemoveAutostartEntry() { unlink(AutostartEntryPath().c_str()); }
