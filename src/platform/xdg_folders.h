// The user's folders as the XDG base-directory and user-dirs conventions name them.
#pragma once

#include <filesystem>
#include <string>

// $HOME, else the password database's home folder; empty when neither names one.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigHome();

// Where pictures go, ending in "/": XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
// when it names an existing folder, else ~/Pictures when it exists, else the home folder.
std::string PicturesFolder();

// The value of `key` in the text of a user-dirs.dirs file, with "$HOME" expanded and the
// shell quoting undone; empty when the key is missing or its value is not an absolute path
// or one under "$HOME".
std::string UserDirsValue(const std::string& fileText, const std::string& key, const std::string& home);

// Creates `folder` and any missing parents, each readable by its owner only, as the base
// directory conventions ask of folders they make. Returns 0, or the error number of the step
// that failed (ENOTDIR when a part of the path is a file).
int MakePrivateFolders(const std::filesystem::path& folder);
