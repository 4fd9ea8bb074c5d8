#include "autostart.h"

#include "core/safe_file_write.h"
#include "platform/xdg_folders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

const char kEntryName[] = "orvik-pictavan.desktop";

std::string SystemReason(int errorNumber) { return std::strerror(errorNumber); }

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

// The session's start-up list shows the entry with the installed icon and the menu entry's
// comment; every line, the last too, ends in a newline.
std::string EntryText(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvik Pictavan\n"
           "Comment=Salva a tela inteira, a janela ativa ou uma área a cada Print Screen\n"
           "Exec=" + DesktopExecValue(programPath) + "\n"
           "Icon=" PICTAVAN_APP_ID "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}


}  // namespace

AutostartError::AutostartError(const std::filesystem::path& file, const std::string& reason)
    : std::runtime_error("Cannot write autostart entry \"" + file.string() + "\". " + reason) {}

std::string AutostartEntryPath() { return ConfigHome() + "/autostart/" + kEntryName; }

std::string DesktopExecValue(const std::string& programPath) {
    return StringValueEscaped(QuotedArgument(programPath));
}

void WriteAutostartEntry(const std::string& programPath) {
    const std::filesystem::path entry = AutostartEntryPath();
    if (const int error = MakePrivateFolders(entry.parent_path())) throw AutostartError(entry, SystemReason(error));
    // Readable by the session's launcher whatever the umask; a crash leaves the old entry or
    // the new one, never half of one.
    if (const auto failure = ReplaceFile(entry, EntryText(programPath), {.mode = 0644, .write = {}}))
        throw AutostartError(entry, SystemReason(failure->errorNumber));
}

void RemoveAutostartEntry() { unlink(AutostartEntryPath().c_str()); }
