// Start at logon: an XDG autostart entry that runs the program, written when the user ticks
// "Iniciar com o Windows" and removed when they untick it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// The entry could not be written: "Cannot write autostart entry "<file>". <reason>".
class AutostartError : public std::runtime_error {
public:
    AutostartError(const std::filesystem::path& file, const std::string& reason);
};

// $XDG_CONFIG_HOME/autostart/orvik-pictavan.desktop, with ~/.config when XDG_CONFIG_HOME is
// unset, empty or relative.
std::string AutostartEntryPath();

// The Exec value that runs exactly `programPath` with no arguments, quoted and escaped so
// that spaces, quotes, dollars, backslashes and percents in the path survive a launcher.
std::string DesktopExecValue(const std::string& programPath);

// Writes (or rewrites) the entry that starts `programPath` at logon. The file is replaced as
// a whole, so a crash leaves either the old entry or the new one. Raises AutostartError.
void WriteAutostartEntry(const std::string& programPath);

// Removes the entry; nothing happens, and nothing is reported, when there is none.
void RemoveAutostartEntry();
