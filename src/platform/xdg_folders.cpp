/*
 * Works out the user's folders from the environment, the password database and the text of
 * user-dirs.dirs, and creates private folders. PicturesFolder ties the lookups together: it reads
 * the file under ConfigHome, hands its text to UserDirsValue and tests the candidates on disk,
 * except for the last fallback. UserDirsValue works on text alone and does not check that the
 * folder exists.
 */
#include "xdg_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// A file that cannot be opened gives an empty string, in which UserDirsValue finds no key, so
// PicturesFolder moves on to its fallbacks.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text between the double quotes of a shell word, its backslash escapes undone; empty
// when the value is not quoted.
std::string Unquoted(const std::string& value) {
    if (value.size() < 2 || value.front() != '"') return {};
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        // Whatever follows the closing quote is ignored.
        if (c == '"') return text;
        if (c == '\\' && i + 1 < value.size()) {
            text += value[++i];
        } else {
            text += c;
        }
    }
    return {};  // no closing quote
}

}  // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string ConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return configHome;
    return HomeFolder() + "/.config";
}

std::string UserDirsValue(const std::string& fileText, const std::string& key, const std::string& home) {
    std::istringstream lines(fileText);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // The "=" is part of the comparison, so a longer key that merely begins with this one does
        // not match, nor does a key with a blank before its "=".
        if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
        const std::string path = Unquoted(line.substr(start + key.size() + 1));
        // The last assignment wins, as when the shell reads the file.
        if (path == "$HOME") {
            found = home;
        } else if (path.rfind("$HOME/", 0) == 0) {
            // Drops the five characters of "$HOME" and keeps the slash: "$HOME/Pics" with home
            // "/home/u" gives "/home/u/Pics".
            found = home + path.substr(5);
        } else if (!path.empty() && path[0] == '/') {
            found = path;
        } else {
            // An unusable later assignment also cancels an earlier good one.
            found.clear();
        }
    }
    return found;
}

std::string PicturesFolder() {
    const std::string home = HomeFolder();
    const std::string named = UserDirsValue(ReadWholeFile(ConfigHome() + "/user-dirs.dirs"), "XDG_PICTURES_DIR", home);
    if (IsFolder(named)) return WithSlash(named);
    if (IsFolder(home + "/Pictures")) return WithSlash(home + "/Pictures");
    return WithSlash(home.empty() ? "/" : home);
}

int MakePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        // Grows the path one part at a time, so parents come before children: "/a/b" is tried as
        // "/", "/a", "/a/b".
        partial /= part;
        struct stat info{};
        if (stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return ENOTDIR;
            continue;
        }
        // Another process may create the folder between the stat and this call, so EEXIST is no
        // failure. Folders that already exist keep their permissions.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}
