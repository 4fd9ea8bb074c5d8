/*
 * Decides whether the program runs as portable or installed, and so where its settings and shots
 * go. CurrentFileLayoutFacts gathers the machine's facts, partly as functions, and
 * ChooseFileLayout calls those functions only as far as its decision needs them. Folders are
 * joined by plain concatenation, so each must end in "/" first.
 */
#include "file_layout.h"

#include "core/program_folder.h"
#include "forms/settings_file.h"
#include "platform/xdg_folders.h"

#include <filesystem>

#include <unistd.h>

namespace {

const char kSettingsFolderName[] = "orvik-pictavan";

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The same folder however it is spelled (a symbolic link such as /bin -> usr/bin, a
// trailing slash, "." and ".." parts).
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so a missing install folder
    // is no error here.
    const auto canonicalA = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const auto canonicalB = std::filesystem::weakly_canonical(b, error);
    if (error) return false;
    return WithSlash(canonicalA.string()) == WithSlash(canonicalB.string());
}

}  // namespace

FileLayout ChooseFileLayout(const FileLayoutFacts& facts) {
    // An existing settings file settles the matter first, even in the install folder or a folder
    // the user cannot write.
    const bool portable = facts.fileExists(facts.programFolder + kSettingsFileName) ||
                          (!SameFolder(facts.programFolder, facts.installFolder) &&
                           facts.userCanWrite(facts.programFolder));
    if (portable) return {false, facts.programFolder, facts.programFolder};
    // A config home of "/home/u/.config" gives "/home/u/.config/orvik-pictavan/", with or without
    // a final slash.
    return {true, WithSlash(facts.configHome()) + kSettingsFolderName + "/", facts.picturesFolder()};
}

FileLayoutFacts CurrentFileLayoutFacts() {
    return {
        ProgramFolder(),
        WithSlash(PICTAVAN_INSTALL_BINDIR),
        [](const std::string& path) {
            // With an error code the check does not throw: a path that cannot be examined counts
            // as no file.
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
        },
        [](const std::string& folder) { return access(folder.c_str(), W_OK) == 0; },
        ConfigHome,
        PicturesFolder,
    };
}
