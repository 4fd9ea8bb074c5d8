/*
 * Picks the folders for settings and shots by a rule that looks at the machine only through the
 * facts it is given; CurrentFileLayoutFacts fills those in from the real system and
 * ChooseFileLayout applies the rule.
 */
#include "file_layout.h"

#include "app/program_module.h"
#include "core/program_folder.h"
#include "forms/settings_file.h"
#include "platform/xdg_folders.h"

#include <filesystem>
#include <utility>

#include <unistd.h>

namespace {

const char kSettingsFolderName[] = "orvik-pictavan";

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

FileLayout ChooseFileLayout(const FileLayoutFacts& facts) {
    // The program runs installed exactly when it loads its module from its install tree.
    const bool inInstallTree = !facts.fileExists(facts.besideModule) && facts.fileExists(facts.installedModule);
    // An existing settings file decides alone, even in an install tree or a folder without write
    // access.
    const bool portable = facts.fileExists(facts.programFolder + kSettingsFileName) ||
                          (!inInstallTree && facts.userCanWrite(facts.programFolder));
    if (portable) return {false, facts.programFolder, facts.programFolder};
    // The config home may lack its closing slash: "/cfg" and "/cfg/" both give
    // "/cfg/orvik-pictavan/".
    return {true, WithSlash(facts.configHome()) + kSettingsFolderName + "/", facts.picturesFolder()};
}

FileLayoutFacts CurrentFileLayoutFacts() {
    const std::string programFolder = ProgramFolder();
    ModulePlaces module = ProgramModulePlaces(programFolder);
    return {
        programFolder,
        std::move(module.beside),
        std::move(module.installed),
        [](const std::string& path) {
            // With an error code passed, a path that cannot be examined counts as absent instead
            // of throwing.
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
        },
        [](const std::string& folder) { return access(folder.c_str(), W_OK) == 0; },
        ConfigHome,
        PicturesFolder,
    };
}
