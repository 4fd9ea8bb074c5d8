// The desktop's grant for pictures without a dialog on every shot (a Wayland screen cast) is
// a token the desktop hands out and the program keeps for the next run, in the settings
// file's section of our own, beside the Print key notice.
#pragma once

#include "print_key_notice.h"
#include "settingsfile/ini_file.h"

#include <string>

inline constexpr char kScreenPermissionKey[] = "PermissaoCaptura";

// The kept token; empty when there is none.
std::string KeptScreenPermission(const TIniFile& file);

// Keeps `token` in `file` (written by the caller's UpdateFile).
void KeepScreenPermission(TIniFile& file, const std::string& token);
