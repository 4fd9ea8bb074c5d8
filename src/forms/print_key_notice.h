// Where the desktop lets no program take the Print key (a Wayland session), the user is told
// once how to bind it to the program's shot command instead. That the notice was shown is
// kept in a section of the settings file of our own, which the original program never had.
// Where another program holds the key (a desktop's own screenshot tool), the user is told at
// each start how to free it on this desktop.
#pragma once

#include "platform/desktop_environment.h"
#include "settingsfile/ini_file.h"

#include <string>

inline constexpr char kPrintKeyNoticeSection[] = "Linux";
inline constexpr char kPrintKeyNoticeKey[] = "AvisoPrintScreen";

extern const char* const kPrintKeyNotice;

// Was the notice shown in an earlier run?
bool PrintKeyNoticeShownBefore(const TIniFile& file);

// Notes in `file` that the notice was shown (written by the caller's UpdateFile).
void RememberPrintKeyNotice(TIniFile& file);

// Who probably holds Print, how to free it on `desktop`, or how to bind it to the shot
// command instead; and that the program goes on meanwhile.
std::string PrintKeyHeldNotice(DesktopEnvironment desktop);
